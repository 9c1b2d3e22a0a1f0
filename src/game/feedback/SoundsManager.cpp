#include "game/feedback/SoundsManager.h"

#include "game/flow/Level.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace tether::game {

void SoundsManager::OnCreated() {
    instance = this;
    // The line puzzle's chain-break, valid and pillar-lit events join here when that mechanic lands.
    levelCompleteToken_ = Level::onLevelComplete.Subscribe(this, &SoundsManager::OnLevelCompleteCallback);
}

void SoundsManager::OnDestroyed() { Level::onLevelComplete.Unsubscribe(levelCompleteToken_); }

void SoundsManager::PlaySoundByIndex(int32_t index) {
    AudioSource* source = generalSoundSource.Get();
    if (!source) return;
    if (index < 0 || size_t(index) >= generalSFX.size() || !generalSFX[size_t(index)]) {
        Log::Write("SoundsManager: no general sound " + std::to_string(index));
        return;
    }
    source->PlayOneShot(generalSFX[size_t(index)]);
}

void SoundsManager::PlayAtPitch(AudioSource* source, float pitch) {
    if (!source) return;
    source->SetPitch(pitch);
    source->Play();
}

void SoundsManager::PlayChainBreakSound(Vec3) { PlayAtPitch(chainBreakSFX.Get(), world().random().Range(1.0f, 1.1f)); }

void SoundsManager::PillarLitCallback() { PlayAtPitch(pillarLitSFX.Get(), world().random().Range(1.0f, 1.1f)); }

void SoundsManager::ColorBaseValidCallback() {
    Log::Info("here");
    PlayAtPitch(endPointReachedSFX.Get(), world().random().Range(1.0f, 1.01f));
}

void SoundsManager::OnLevelCompleteCallback() { PlayAtPitch(levelCompleteSFX.Get(), 1.0f); }

}  // namespace tether::game

/*
 * Turns game events into sounds. OnCreated subscribes one callback to each of four events, and
 * each callback plays its own audio source through PlayAtPitch; PlaySoundByIndex instead picks a
 * clip from generalSFX and plays it on one shared source.
 */
#include "game/feedback/SoundsManager.h"

#include "game/flow/Level.h"
#include "game/objects/Pillar.h"
#include "game/puzzle/ColorBase.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Log.h"

namespace tether::game {

void SoundsManager::OnCreated() {
    instance = this;
    chainBreakToken_ =
        ColorBase::onColorBaseBrokenAtPosition.Subscribe(this, &SoundsManager::PlayChainBreakSound);
    validToken_ = ColorBase::onColorBaseValid.Subscribe(this, &SoundsManager::ColorBaseValidCallback);
    levelCompleteToken_ = Level::onLevelComplete.Subscribe(this, &SoundsManager::OnLevelCompleteCallback);
    pillarLitToken_ = Pillar::OnPillarLit.Subscribe(this, &SoundsManager::PillarLitCallback);
}

void SoundsManager::OnDestroyed() {
    ColorBase::onColorBaseBrokenAtPosition.Unsubscribe(chainBreakToken_);
    ColorBase::onColorBaseValid.Unsubscribe(validToken_);
    Pillar::OnPillarLit.Unsubscribe(pillarLitToken_);
    Level::onLevelComplete.Unsubscribe(levelCompleteToken_);
}

void SoundsManager::PlaySoundByIndex(int32_t index) {
    AudioSource* source = generalSoundSource.Get();
    if (!source) return;
    // The range is tested before the slot is read. With three clips, 0 to 2 can play, while -1, 3
    // or an empty slot is logged and skipped.
    if (index < 0 || size_t(index) >= generalSFX.size() || !generalSFX[size_t(index)]) {
        Log::Write("SoundsManager: no general sound " + std::to_string(index));
        return;
    }
    source->PlayOneShot(generalSFX[size_t(index)]);
}

// A missing source means silence, not an error. The pitch is set before playing so that it applies
// from the start of the sound.
void SoundsManager::PlayAtPitch(AudioSource* source, float pitch) {
    if (!source) return;
    source->SetPitch(pitch);
    source->Play();
}

void SoundsManager::PlayChainBreakSound(Vec3) {
    // Each break draws a new pitch, up to a tenth above normal, so repeated breaks do not sound
    // identical; the break position is ignored.
    PlayAtPitch(chainBreakSFX.Get(), world().random().Range(1.0f, 1.1f));
}

void SoundsManager::PillarLitCallback() {
    PlayAtPitch(pillarLitSFX.Get(), world().random().Range(1.0f, 1.1f));
}

void SoundsManager::ColorBaseValidCallback() {
    Log::Info("here");
    PlayAtPitch(endPointReachedSFX.Get(), world().random().Range(1.0f, 1.01f));
}

void SoundsManager::OnLevelCompleteCallback() {
    PlayAtPitch(levelCompleteSFX.Get(), 1.0f);
}

}  // namespace tether::game

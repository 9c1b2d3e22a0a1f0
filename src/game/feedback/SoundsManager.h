#pragma once
// Plays every sound of the game: dedicated sources for the chain break, a lit pillar, a base reaching
// its end point and the level completing, and a general list of clips played by index on top of each
// other on one source.
#include <memory>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether::game {

class SoundsManager : public Component {
  public:
    static constexpr const char* kTypeName = "SoundsManager";
    static void Describe(FieldBuilder<SoundsManager>& b) {
        b.Field<&SoundsManager::chainBreakSFX>("chainBreakSFX");
        b.Field<&SoundsManager::pillarLitSFX>("pillarLitSFX");
        b.Field<&SoundsManager::endPointReachedSFX>("endPointReachedSFX");
        b.Field<&SoundsManager::levelCompleteSFX>("levelCompleteSFX");
        b.Field<&SoundsManager::generalSoundSource>("generalSoundSource");
        b.Field<&SoundsManager::generalSFX>("generalSFX");
    }

    Ref<AudioSource> chainBreakSFX;
    Ref<AudioSource> pillarLitSFX;
    Ref<AudioSource> endPointReachedSFX;
    Ref<AudioSource> levelCompleteSFX;
    Ref<AudioSource> generalSoundSource;
    static inline Ref<SoundsManager> instance;
    std::vector<std::shared_ptr<AudioClip>> generalSFX;

    void PlaySoundByIndex(int32_t index);
    void playChainBreak() { PlayChainBreakSound(Vec3(0)); }
    void PlayChainBreakSound(Vec3 position);
    void PillarLitCallback();
    void ColorBaseValidCallback();
    void OnLevelCompleteCallback();

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    void PlayAtPitch(AudioSource* source, float pitch);
    SubscriptionToken chainBreakToken_ = 0;
    SubscriptionToken validToken_ = 0;
    SubscriptionToken levelCompleteToken_ = 0;
    SubscriptionToken pillarLitToken_ = 0;
};

}  // namespace tether::game

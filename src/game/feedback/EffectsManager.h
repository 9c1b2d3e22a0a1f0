#pragma once
// The particle burst at a chain break: one effect, moved to each break point of a valid base's chain
// and played from its start there.
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/ParticleEffect.h"

namespace tether::game {

class EffectsManager : public Component {
  public:
    static constexpr const char* kTypeName = "EffectsManager";
    static void Describe(FieldBuilder<EffectsManager>& b) {
        b.Field<&EffectsManager::chainBreakParticle>("chainBreakParticle").Required();
    }

    Ref<ParticleEffect> chainBreakParticle;

    void PlayChainBreakParticles(Vec3 breakPoint);

  protected:
    // Subscribes to ColorBase.onColorBaseBrokenAtPosition; the subscription ends when destroyed.
    void OnSceneStart() override;
    void OnDestroyed() override;

  private:
    SubscriptionToken breakToken_ = 0;
};

}  // namespace tether::game

/*
 * Ties one shared effect to the static ColorBase break event, which hands the break position to
 * the handler; the event outlives this component, so destruction must end the subscription.
 */
#include "game/feedback/EffectsManager.h"

#include "game/puzzle/ColorBase.h"

namespace tether::game {

void EffectsManager::OnSceneStart() {
    breakToken_ =
        ColorBase::onColorBaseBrokenAtPosition.Subscribe(this, &EffectsManager::PlayChainBreakParticles);
}

void EffectsManager::OnDestroyed() {
    ColorBase::onColorBaseBrokenAtPosition.Unsubscribe(breakToken_);
}

void EffectsManager::PlayChainBreakParticles(Vec3 breakPoint) {
    ParticleEffect* effect = chainBreakParticle.Get();
    if (!effect) return;
    effect->transform().SetPosition(breakPoint);
    effect->Play();
}

}  // namespace tether::game

/*
 * Turns the component's fields into one burst at the object's position, and registers with the
 * RenderSystem while enabled so that the burst is stepped and drawn.
 */
#include "platform/render/ParticleEffect.h"

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"

namespace tether {

void ParticleEffect::Play() {
    if (!seeded_) {
        burst_.Seed(uint32_t(seed));
        seeded_ = true;
    }
    ParticleBurstSettings s;
    s.count = count;
    s.startColor = startColor;
    s.lifetime = lifetime;
    s.speed = speed;
    s.size = size;
    s.gravity = gravity;
    s.spreadAngle = spreadAngle;
    burst_.Play(s, transform().position(), transform().up());
}

void ParticleEffect::OnSceneStart() {
    if (playOnStart) Play();
}

void ParticleEffect::OnEnabled() {
    // With no system yet, RenderSystem::PickUpExisting finds the enabled effect at the first
    // Render.
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Register(this);
}

void ParticleEffect::OnDisabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Unregister(this);
}

}  // namespace tether

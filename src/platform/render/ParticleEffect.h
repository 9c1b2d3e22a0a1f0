#pragma once
// A particle burst at its object: Play() emits every particle at once from the object's world
// position, around its local +y; the particles then fly on their own in world space.
//
// Simulation runs in the RenderSystem's Render phase (frame phase 7) on game time, every frame and
// headless too, so IsPlaying() is right without a window; a burst played during a frame advances by
// that frame's delta in the same phase. Changing the settings affects the next Play() only.
// Deterministic: the generator is seeded from `seed` at the first Play() and runs on across plays.
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/render/ParticleBurst.h"

namespace tether {

class RenderSystem;

class ParticleEffect : public Component {
public:
    static constexpr const char* kTypeName = "ParticleEffect";
    static void Describe(FieldBuilder<ParticleEffect>& b) {
        b.Field<&ParticleEffect::count>("count").Range(0, ParticleBurstSettings::kMaxCount);
        b.Field<&ParticleEffect::startColor>("startColor");
        b.Field<&ParticleEffect::lifetime>("lifetime");
        b.Field<&ParticleEffect::speed>("speed");
        b.Field<&ParticleEffect::size>("size");
        b.Field<&ParticleEffect::gravity>("gravity");
        b.Field<&ParticleEffect::spreadAngle>("spreadAngle");
        b.Field<&ParticleEffect::seed>("seed");
        b.Field<&ParticleEffect::playOnStart>("playOnStart");
    }

    int32_t count = 20;
    Color startColor = Color::White();
    float lifetime = 1.0f;
    float speed = 5.0f;
    float size = 0.2f;
    float gravity = 0.0f;
    float spreadAngle = 180.0f;
    int32_t seed = 1;
    bool playOnStart = false;

    void SetStartColor(const Color& c) { startColor = c; }
    // Starts the burst over from its beginning, even while one is playing.
    void Play();
    // Removes every particle; IsPlaying() is false afterwards.
    void Stop() { burst_.Stop(); }
    bool IsPlaying() const { return burst_.IsPlaying(); }
    // Advances the burst; called by the RenderSystem once per frame.
    void Simulate(float dt) { burst_.Step(dt); }
    const ParticleBurst& burst() const { return burst_; }

protected:
    void OnSceneStart() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    ParticleBurst burst_;
    bool seeded_ = false;
    int registryIndex_ = -1;
};

}  // namespace tether

#pragma once
// The simulation behind a particle effect: one burst of particles, emitted together, flying in
// straight lines under gravity until their lifetime ends. No GL: runs the same headless.
//
// Deterministic: the same seed and the same sequence of Play/Step calls give the same particles.
#include <cstdint>
#include <random>
#include <vector>

#include "platform/core/Math.h"

namespace tether {

struct ParticleBurstSettings {
    // Particles per burst; a burst emits at most kMaxCount.
    static constexpr int32_t kMaxCount = 10000;
    int32_t count = 20;
    Color startColor = Color::White();
    float lifetime = 1.0f;     // seconds
    float speed = 5.0f;        // world units per second at emission
    float size = 0.2f;         // world units, the side of each particle's square
    float gravity = 0.0f;      // world units per second squared, pulling toward -y
    float spreadAngle = 180;   // degrees from the emission axis; 180 sends particles every way
};

struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0;
};

class ParticleBurst {
public:
    explicit ParticleBurst(uint32_t seed = 1) : rng_(seed) {}
    void Seed(uint32_t seed) { rng_.seed(seed); }

    // Starts over: emits `settings.count` particles at `origin`, around `axis` (unit). Reuses the
    // particle buffer; allocates only when the count grows past every earlier burst.
    void Play(const ParticleBurstSettings& settings, const Vec3& origin, const Vec3& axis);
    // Removes every particle at once.
    void Stop() { particles_.clear(); }
    // Ages and moves the particles by dt seconds, then drops those past their lifetime.
    void Step(float dt);
    // True from Play until the last particle has lived its lifetime, or until Stop.
    bool IsPlaying() const { return !particles_.empty(); }

    const std::vector<Particle>& particles() const { return particles_; }
    const ParticleBurstSettings& settings() const { return settings_; }

private:
    std::mt19937 rng_;
    ParticleBurstSettings settings_;
    std::vector<Particle> particles_;
};

}  // namespace tether

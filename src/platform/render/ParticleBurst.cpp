#include "platform/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

namespace tether {

namespace {
// Uniform in [0, 1) from 24 random bits, the same on every standard library.
float Unit(std::mt19937& rng) { return float(rng() >> 8) * (1.0f / 16777216.0f); }
}  // namespace

void ParticleBurst::Play(const ParticleBurstSettings& settings, const Vec3& origin, const Vec3& axisIn) {
    settings_ = settings;
    particles_.clear();
    int count = std::clamp(settings.count, 0, ParticleBurstSettings::kMaxCount);
    if (settings.lifetime <= 0) return;
    Vec3 axis = glm::length(axisIn) > 0 ? glm::normalize(axisIn) : Vec3(0, 1, 0);
    // Two directions across the axis, to place directions of the cone around it.
    Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
    Vec3 u = glm::normalize(glm::cross(axis, helper));
    Vec3 v = glm::cross(axis, u);
    float cosMax = std::cos(std::clamp(settings.spreadAngle, 0.0f, 180.0f) * kDegToRad);
    for (int i = 0; i < count; ++i) {
        // Uniform over the spherical cap: cos(theta) uniform in [cosMax, 1].
        float c = 1.0f - Unit(rng_) * (1.0f - cosMax);
        float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
        float phi = Unit(rng_) * 6.28318530718f;
        Vec3 dir = axis * c + u * (s * std::cos(phi)) + v * (s * std::sin(phi));
        float speed = settings.speed * (0.5f + 0.5f * Unit(rng_));
        particles_.push_back({origin, dir * speed, 0.0f});
    }
}

void ParticleBurst::Step(float dt) {
    if (particles_.empty() || dt <= 0) return;
    for (Particle& p : particles_) {
        p.velocity.y -= settings_.gravity * dt;
        p.position += p.velocity * dt;
        p.age += dt;
    }
    std::erase_if(particles_, [&](const Particle& p) { return p.age >= settings_.lifetime; });
}

}  // namespace tether

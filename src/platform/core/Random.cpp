#include "platform/core/Random.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tether {

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const uint32_t span = static_cast<uint32_t>(int64_t(maxExclusive) - int64_t(minInclusive));
    std::uniform_int_distribution<uint32_t> dist(0, span - 1);
    return static_cast<int32_t>(int64_t(minInclusive) + dist(engine_));
}

float Random::Range(float min, float max) {
    constexpr uint32_t kSteps = 1u << 24;
    std::uniform_int_distribution<uint32_t> dist(0, kSteps);
    const uint32_t k = dist(engine_);
    if (k == kSteps) return max;
    return min + (max - min) * (static_cast<float>(k) / static_cast<float>(kSteps));
}

Vec3 Random::OnUnitSphere() {
    // Archimedes: the height is uniform over [-1, 1] for a uniform point on the sphere, and the
    // longitude is independent of it.
    const float z = Range(-1.0f, 1.0f);
    const float phi = Range(0.0f, 2.0f * std::numbers::pi_v<float>);
    const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return Vec3(r * std::cos(phi), r * std::sin(phi), z);
}

}  // namespace tether

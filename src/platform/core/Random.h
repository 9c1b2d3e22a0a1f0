#pragma once
// A seedable random source. Each World owns one; tests seed it for repeatable runs.
#include <cstdint>
#include <random>

#include "platform/core/Math.h"

namespace tether {

class Random {
public:
    explicit Random(uint32_t seed = 5489u) : engine_(seed) {}
    void Seed(uint32_t seed) { engine_.seed(seed); }
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform float in [min, max], both bounds reachable (the range is cut into 2^24 equal steps).
    float Range(float min, float max);
    // A direction drawn uniformly over the unit sphere (unit length, every direction equally likely).
    Vec3 OnUnitSphere();

  private:
    std::mt19937 engine_;
};

}  // namespace tether

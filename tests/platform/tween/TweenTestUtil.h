#pragma once
// Shared helpers of the tween tests: a headless world stepped at 1/60 s with its tween system, and a
// log of what callbacks ran.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"

namespace tether::tweentest {

class TweenWorld : public ::testing::Test {
  protected:
    // One frame; `clock` is the sum of the frame deltas, as a tween made before the first frame sees it.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.0 / 60.0);
            clock += world.time().deltaTime;
        }
    }
    Vec3 PositionOf(const GameObject* o) const { return o->transform().position(); }
    std::vector<std::string> Take() {
        std::vector<std::string> e;
        e.swap(events);
        return e;
    }

    World world;
    TweenSystem& tweens = TweenSystem::Of(world);
    double clock = 0;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

inline double OutQuad(double t) {
    return 1 - (1 - t) * (1 - t);
}
inline double InQuad(double t) {
    return t * t;
}

// Same rotation (q and -q are one rotation).
inline bool SameRotation(const Quat& a, const Quat& b, float tolerance = 1e-5f) {
    return std::abs(std::abs(glm::dot(a, b)) - 1.0f) < tolerance;
}

}  // namespace tether::tweentest

#pragma once
// A segment of the ground plane: (x1, y1) to (x2, y2), where the plane's second axis is world z.
// Widened to 64-bit floats so that the crossing test's slopes keep their precision.
#include "platform/core/Math.h"

namespace tether::game {

struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    Line() = default;
    Line(double x1_, double y1_, double x2_, double y2_) : x1(x1_), y1(y1_), x2(x2_), y2(y2_) {}
    // The segment between two world points, their heights dropped.
    Line(const Vec3& p0, const Vec3& p1) : x1(p0.x), y1(p0.z), x2(p1.x), y2(p1.z) {}
};

}  // namespace tether::game

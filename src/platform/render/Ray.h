#pragma once
// A half-line: origin and unit direction, in world units.
#include "platform/core/Math.h"

namespace tether {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length when made by the camera
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace tether

/*
 * Turns the capsule's fields into a shape description and lists the axis names.
 */
#include "platform/physics/CapsuleCollider.h"

namespace tether {

std::span<const char* const> EnumNames(CapsuleDirection) {
    // Static because the returned span only points at it; the order follows the enum values.
    static constexpr const char* kNames[] = {"X", "Y", "Z"};
    return kNames;
}

void CapsuleCollider::GetShape(ColliderShape& out) const {
    out = ColliderShape{};
    out.kind = ColliderShapeKind::Capsule;
    out.center = center;
    out.radius = radius;
    out.height = height;
    out.direction = int(direction);
}

}  // namespace tether

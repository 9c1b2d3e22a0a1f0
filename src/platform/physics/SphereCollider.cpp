/*
 * Describes the sphere unscaled, in local space; resetting `out` first drops values left by
 * another shape.
 */
#include "platform/physics/SphereCollider.h"

namespace tether {

void SphereCollider::GetShape(ColliderShape& out) const {
    out = ColliderShape{};
    out.kind = ColliderShapeKind::Sphere;
    out.center = center;
    out.radius = radius;
}

}  // namespace tether

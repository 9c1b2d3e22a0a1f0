/*
 * Describes the hull by pointing at the collider's own points, uncopied.
 */
#include "platform/physics/MeshCollider.h"

namespace tether {

void MeshCollider::GetShape(ColliderShape& out) const {
    out = ColliderShape{};
    out.kind = ColliderShapeKind::ConvexMesh;
    out.points = &points;
}

}  // namespace tether

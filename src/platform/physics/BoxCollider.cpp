/*
 * Copies the box's fields into a shape description and has a box added at run time fitted to its
 * object's mesh.
 */
#include "platform/physics/BoxCollider.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"

namespace tether {

void BoxCollider::GetShape(ColliderShape& out) const {
    out = ColliderShape{};
    out.kind = ColliderShapeKind::Box;
    out.center = center;
    out.size = size;
}

void BoxCollider::OnAddedAtRunTime() {
    // Without a PhysicsSystem the size stays as it was.
    if (const auto* physics = gameObject().world().GetSystem<PhysicsSystem>()) physics->FitToMesh(*this);
}

}  // namespace tether

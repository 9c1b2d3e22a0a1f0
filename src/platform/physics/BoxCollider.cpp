#include "platform/physics/BoxCollider.h"

namespace tether {

void BoxCollider::GetShape(ColliderShape& out) const {
    out = ColliderShape{};
    out.kind = ColliderShapeKind::Box;
    out.center = center;
    out.size = size;
}

}  // namespace tether

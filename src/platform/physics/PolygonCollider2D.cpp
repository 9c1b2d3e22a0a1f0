/*
 * Hands out the outline by reference; the empty fallback is static, so that reference stays valid
 * too.
 */
#include "platform/physics/PolygonCollider2D.h"

namespace tether {

const std::vector<Vec2>& PolygonCollider2D::GetPath(int index) const {
    static const std::vector<Vec2> kEmpty;
    return index == 0 ? points : kEmpty;
}

}  // namespace tether

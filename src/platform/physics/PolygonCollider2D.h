#pragma once
// A closed 2D outline kept as data: it takes no part in physics. Its single path is in the object's
// local 2D space, in order (the game reads it for ground-plane tests).
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class PolygonCollider2D final : public Component {
public:
    static constexpr const char* kTypeName = "PolygonCollider2D";
    static void Describe(FieldBuilder<PolygonCollider2D>& b) { b.Field<&PolygonCollider2D::points>("points"); }

    std::vector<Vec2> points;

    int pathCount() const { return 1; }
    // The outline; `index` other than 0 gives an empty path.
    const std::vector<Vec2>& GetPath(int index = 0) const;
};

}  // namespace tether

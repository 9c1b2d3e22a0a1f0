#pragma once
// An axis-aligned rectangle in virtual screen pixels (origin bottom-left, y up), or in the local space
// of a RectTransform (origin at its pivot).
#include "platform/core/Math.h"

namespace tether {

struct UiRect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};

    static UiRect FromPositionSize(Vec2 position, Vec2 size) { return {position, position + size}; }
    float x() const { return min.x; }
    float y() const { return min.y; }
    float width() const { return max.x - min.x; }
    float height() const { return max.y - min.y; }
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    // Edges included, so that a tap on a button's border counts.
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    friend bool operator==(const UiRect&, const UiRect&) = default;
};

}  // namespace tether

/*
 * Answers point queries against a RectTransform through the rectangle's own conversions; the
 * camera goes unused, and a null out fails before any work.
 */
#include "platform/ui/UiGeometry.h"

#include "platform/ui/RectTransform.h"

namespace tether {

bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* /*camera*/,
                                        Vec2* out) {
    if (!out) return false;
    return rect.ScreenToLocal(screenPoint, *out);
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint) {
    return rect.ScreenRect().Contains(screenPoint);
}

}  // namespace tether

#pragma once
// Conversions between screen points and UI rectangles.
#include "platform/core/Math.h"

namespace tether {

class Camera;
class RectTransform;

// The screen point (virtual screen pixels, origin bottom-left) as a point in `rect`'s local space:
// relative to its pivot point, in its unscaled pixels, so that it can be used as an anchored position
// of a child anchored at that pivot. `camera` is the camera of the rectangle's canvas (Canvas::
// worldCamera) or null; canvases lie in the screen plane, so the result does not depend on it.
// Returns false, leaving *out untouched, when `out` is null or the rectangle is scaled to nothing.
bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint, const Camera* camera,
                                        Vec2* out);

// Whether the screen point lies inside the rectangle as drawn (scales applied, edges included).
bool RectangleContainsScreenPoint(const RectTransform& rect, Vec2 screenPoint);

}  // namespace tether

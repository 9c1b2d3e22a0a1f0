/*
 * Places the virtual screen inside a window and converts window points to virtual pixels, either
 * through a supplied function or by scaling within the viewport.
 */
#include "platform/input/ScreenMapping.h"

#include <algorithm>

namespace tether {

ScreenMapping ScreenMapping::Fit(Vec2 windowSize, Vec2 virtualSize) {
    ScreenMapping m;
    m.windowSize = windowSize;
    m.virtualSize = virtualSize;
    if (windowSize.x <= 0 || windowSize.y <= 0 || virtualSize.x <= 0 || virtualSize.y <= 0) {
        m.viewportSize = windowSize;
        return m;
    }
    // The smaller ratio makes both axes fit. A 1920 x 960 window with a 1080 x 1920 screen gives
    // scale 0.5, viewport 540 x 960 and origin (690, 0).
    float scale = std::min(windowSize.x / virtualSize.x, windowSize.y / virtualSize.y);
    m.viewportSize = virtualSize * scale;
    m.viewportOrigin = (windowSize - m.viewportSize) * 0.5f;
    return m;
}

ScreenMapping ScreenMapping::FromFunction(Vec2 windowSize, std::function<Vec2(Vec2 window)> windowToScreen) {
    ScreenMapping m;
    m.windowSize = windowSize;
    m.windowToScreen = std::move(windowToScreen);
    return m;
}

Vec2 ScreenMapping::WindowToScreen(Vec2 window) const {
    if (windowToScreen) return windowToScreen(window);
    // A degenerate viewport (minimised window) maps everything to the origin rather than dividing by 0.
    if (viewportSize.x <= 0 || viewportSize.y <= 0) return Vec2(0, 0);
    Vec2 local = (window - viewportOrigin) / viewportSize;
    // Window y runs down and screen y up, hence the flip: the viewport's top edge maps to
    // virtualSize.y.
    return Vec2(local.x * virtualSize.x, (1.0f - local.y) * virtualSize.y);
}

}  // namespace tether

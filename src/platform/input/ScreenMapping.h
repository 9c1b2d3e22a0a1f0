#pragma once
// Where the virtual portrait screen sits in the window, for turning SDL coordinates into the
// virtual screen pixels that the game and the camera use.
//
// The virtual screen is kVirtualScreenSize pixels, origin bottom-left, x right, y up. The window shows
// it scaled into `viewport` (letterboxed when the aspect ratios differ). Window coordinates are in the
// units of SDL's mouse events (SDL_GetWindowSize, not the drawable size), origin top-left, y down.
// Points in the letterbox bars map outside [0, size] and are passed on as they are.
//
// With a window, pass the render module's own mapping as `windowToScreen` (the window's
// WindowToVirtual), so that touches and drawing agree to the pixel; the viewport fields are then unused.
// Without one (tests, tools) the viewport fields describe the placement.
#include <functional>

#include "platform/core/Math.h"

namespace tether {

constexpr Vec2 kVirtualScreenSize{1080.0f, 1920.0f};

struct ScreenMapping {
    Vec2 windowSize = kVirtualScreenSize;
    Vec2 viewportOrigin{0, 0};  // top-left corner of the drawn screen, window coordinates
    Vec2 viewportSize = kVirtualScreenSize;
    Vec2 virtualSize = kVirtualScreenSize;
    std::function<Vec2(Vec2 window)> windowToScreen;  // when set, replaces the viewport transform

    // The largest viewport of the virtual screen's aspect ratio that fits the window, centred.
    static ScreenMapping Fit(Vec2 windowSize, Vec2 virtualSize = kVirtualScreenSize);
    // `windowSize` in window units (SDL_GetWindowSize), used for finger positions.
    static ScreenMapping FromFunction(Vec2 windowSize, std::function<Vec2(Vec2 window)> windowToScreen);

    Vec2 WindowToScreen(Vec2 window) const;
    // SDL finger events give positions normalised to the window, 0..1 on each axis.
    Vec2 NormalizedToScreen(Vec2 normalized) const { return WindowToScreen(normalized * windowSize); }
};

}  // namespace tether

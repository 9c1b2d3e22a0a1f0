#pragma once
// The virtual screen every frame is drawn to, and its placement in a window.
//
// The game sees one portrait screen of kVirtualScreenWidth x kVirtualScreenHeight pixels, origin at
// the bottom-left corner, x to the right, y up, whatever the window or device. Drawing goes to an
// image of exactly that size, which is shown scaled into the window with its aspect kept (bars at the
// sides or at the top and bottom). Input coordinates are mapped back through the same placement.
#include "platform/core/Math.h"

namespace tether {

constexpr int kVirtualScreenWidth = 1080;
constexpr int kVirtualScreenHeight = 1920;
constexpr float kVirtualScreenAspect = float(kVirtualScreenWidth) / float(kVirtualScreenHeight);

// Where the virtual screen lands inside a surface of a given size, in that surface's pixels, origin
// bottom-left (the GL convention). Empty (zero size) for a zero-sized surface.
struct Letterbox {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Letterbox&, const Letterbox&) = default;
};

// Largest centred rectangle of the virtual aspect that fits in surfaceWidth x surfaceHeight.
Letterbox ComputeLetterbox(int surfaceWidth, int surfaceHeight);

// Maps a point in window coordinates (origin top-left, y down, in the window's own units as SDL
// reports mouse and touch positions) to virtual screen pixels (origin bottom-left, y up). Points on
// the bars map outside 0..width / 0..height; callers that need it test `IsOnVirtualScreen`.
Vec2 WindowToVirtual(Vec2 windowPoint, int windowWidth, int windowHeight);
// The inverse of WindowToVirtual.
Vec2 VirtualToWindow(Vec2 virtualPoint, int windowWidth, int windowHeight);

bool IsOnVirtualScreen(Vec2 virtualPoint);

}  // namespace tether

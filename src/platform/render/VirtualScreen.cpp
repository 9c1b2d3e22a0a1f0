/*
 * Fits the fixed portrait screen into a surface and converts points both ways through that fit. No
 * placement is stored: each conversion works out the letterbox again from the size it is given, so
 * the two are inverses only when called with the same window size.
 */
#include "platform/render/VirtualScreen.h"

#include <algorithm>
#include <cmath>

namespace tether {

Letterbox ComputeLetterbox(int surfaceWidth, int surfaceHeight) {
    if (surfaceWidth <= 0 || surfaceHeight <= 0) return {};
    // Integer cross-multiplication decides which side has the bars, so that an exact fit has none.
    Letterbox box;
    // The products are 64-bit so that large surfaces cannot overflow int. For 1920x1080, 1920 *
    // 1920 is more than 1080 * 1080, so the bars go at the sides: height 1080, width 607.5 rounded
    // to 608, x = 656.
    if (int64_t(surfaceWidth) * kVirtualScreenHeight > int64_t(surfaceHeight) * kVirtualScreenWidth) {
        box.height = surfaceHeight;
        box.width = int(std::lround(double(surfaceHeight) * kVirtualScreenWidth / kVirtualScreenHeight));
    } else {
        box.width = surfaceWidth;
        box.height = int(std::lround(double(surfaceWidth) * kVirtualScreenHeight / kVirtualScreenWidth));
    }
    // Both sides end up at least 1, so a zero width can only mean an empty surface, which the
    // conversions test before they divide.
    box.width = std::clamp(box.width, 1, surfaceWidth);
    box.height = std::clamp(box.height, 1, surfaceHeight);
    box.x = (surfaceWidth - box.width) / 2;
    box.y = (surfaceHeight - box.height) / 2;
    return box;
}

Vec2 WindowToVirtual(Vec2 windowPoint, int windowWidth, int windowHeight) {
    Letterbox box = ComputeLetterbox(windowWidth, windowHeight);
    if (box.width == 0) return {0, 0};
    // Window y runs down from the top; the box's y is measured from the bottom.
    float fromBottom = float(windowHeight) - windowPoint.y;
    // In a 540x960 window the box fills everything, so (270, 240) has fromBottom 720 and maps to
    // (540, 1440).
    float vx = (windowPoint.x - float(box.x)) * float(kVirtualScreenWidth) / float(box.width);
    float vy = (fromBottom - float(box.y)) * float(kVirtualScreenHeight) / float(box.height);
    return {vx, vy};
}

Vec2 VirtualToWindow(Vec2 virtualPoint, int windowWidth, int windowHeight) {
    Letterbox box = ComputeLetterbox(windowWidth, windowHeight);
    if (box.width == 0) return {0, 0};
    float wx = float(box.x) + virtualPoint.x * float(box.width) / float(kVirtualScreenWidth);
    float fromBottom = float(box.y) + virtualPoint.y * float(box.height) / float(kVirtualScreenHeight);
    return {wx, float(windowHeight) - fromBottom};
}

bool IsOnVirtualScreen(Vec2 p) {
    return p.x >= 0 && p.y >= 0 && p.x <= float(kVirtualScreenWidth) && p.y <= float(kVirtualScreenHeight);
}

}  // namespace tether

#pragma once
// Where the ink of a rasterised text (the pixels it covers) lands on the screen, given the rectangle
// the raster is drawn in (rows run top first).
#include <algorithm>

#include "platform/ui/TextRaster.h"
#include "platform/ui/UiRect.h"

namespace tether::testing {

// The ink's rectangle; min.x > max.x when the raster covers nothing.
inline UiRect InkRect(const TextImage& image, const UiRect& at) {
    int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.Alpha(x, y) > 0) {
                x0 = std::min(x0, x), x1 = std::max(x1, x);
                y0 = std::min(y0, y), y1 = std::max(y1, y);
            }
    const Vec2 perTexel = at.size() / Vec2(float(image.width), float(image.height));
    return {{at.min.x + float(x0) * perTexel.x, at.max.y - float(y1 + 1) * perTexel.y},
            {at.min.x + float(x1 + 1) * perTexel.x, at.max.y - float(y0) * perTexel.y}};
}

}  // namespace tether::testing

/*
 * Turns both segments into lines y = m * x + c, solves for the common point and accepts it only if
 * it lies in both bounding boxes. Near-vertical segments have no usable slope and take their own
 * branches.
 */
#include "game/puzzle/LineIntersection.h"

#include <algorithm>
#include <cmath>

namespace tether::game {

bool LineIntersection::FindIntersection(const Line& a, const Line& b, Vec2& intersectionPoint, double t) {
    intersectionPoint = Vec2(0, 0);
    const double x1 = a.x1, y1 = a.y1, x2 = a.x2, y2 = a.y2;
    const double x3 = b.x1, y3 = b.y1, x4 = b.x2, y4 = b.y2;
    const bool aVertical = std::abs(x1 - x2) < t, bVertical = std::abs(x3 - x4) < t;
    if (aVertical && bVertical) return false;
    if (std::abs(y1 - y2) < t && std::abs(y3 - y4) < t) return false;
    double x = 0, y = 0;
    // b cannot be vertical here, as that pair was rejected above, so its slope's divisor is at
    // least t in size.
    if (aVertical) {
        const double m2 = (y4 - y3) / (x4 - x3);
        const double c2 = y3 - x3 * m2;
        x = x1;
        y = x1 * m2 + c2;
    } else if (bVertical) {
        const double m1 = (y2 - y1) / (x2 - x1);
        const double c1 = y1 - x1 * m1;
        x = x3;
        y = x3 * m1 + c1;
    } else {
        const double m1 = (y2 - y1) / (x2 - x1);
        const double c1 = y1 - x1 * m1;
        const double m2 = (y4 - y3) / (x4 - x3);
        const double c2 = y3 - x3 * m2;
        // For (0, 0)-(4, 4) and (0, 4)-(4, 0): m1 = 1, c1 = 0, m2 = -1, c2 = 4, so x = (0 - 4) /
        // (-1 - 1) = 2 and y = 4 - 2 = 2.
        x = (c1 - c2) / (m2 - m1);
        y = c2 + m2 * x;
        // Written as "not below" so that an undefined value (parallel lines) fails the test.
        if (!(std::abs((y - m1 * x) - c1) < t) || !(std::abs((y - m2 * x) - c2) < t)) return false;
    }
    // The solved point belongs to endless lines and may lie beyond either segment's ends.
    if (!IsInsideLine(a, x, y) || !IsInsideLine(b, x, y)) return false;
    intersectionPoint = Vec2(float(x), float(y));
    return true;
}

bool LineIntersection::IsInsideLine(const Line& line, double x, double y) {
    const double loX = std::min(line.x1, line.x2), hiX = std::max(line.x1, line.x2);
    const double loY = std::min(line.y1, line.y2), hiY = std::max(line.y1, line.y2);
    return x >= loX && x <= hiX && y >= loY && y <= hiY;
}

}  // namespace tether::game

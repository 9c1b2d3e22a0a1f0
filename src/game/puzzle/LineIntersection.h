#pragma once
// The one segment-crossing routine of the line puzzle, with an absolute tolerance in world units.
// A segment whose x extent is below the tolerance is taken as the vertical line through its first
// point; two such segments, or two whose z extents are both below it, never cross.
#include "game/puzzle/Line.h"
#include "platform/core/Math.h"

namespace tether::game {

struct LineIntersection {
    // The tolerance both users pass: 0.1 as a 32-bit float, widened.
    static constexpr double kTolerance = double(0.1f);

    // Where the segments cross; `intersectionPoint` is (0, 0) when they do not.
    static bool FindIntersection(const Line& lineA, const Line& lineB, Vec2& intersectionPoint,
                                 double tolerance);
    // (x, y) inside the segment's bounding box, bounds included; false for undefined values.
    static bool IsInsideLine(const Line& line, double x, double y);
};

}  // namespace tether::game

/*
 * Compares this line's segments pair by pair with those of the other bases, and at the first
 * crossing hands the point to the crossed base and stops. Its own points come from the renderer,
 * which must be refilled before the call; the others' are read straight from linePoints.
 */
#include "game/puzzle/LineCollider.h"

#include <cstdio>

#include "game/puzzle/ColorBase.h"
#include "game/puzzle/LineIntersection.h"
#include "platform/core/Log.h"

namespace tether::game {

bool LineCollider::IsIntersecting(const std::vector<Ref<ColorBase>>& otherBases) {
    const LineRenderer* renderer = line.Get();
    if (!renderer || renderer->positionCount() < 2 || breakDepth_ > 0) return false;
    const std::vector<Vec3>& own = renderer->positions();
    for (size_t i = 0; i + 1 < own.size(); ++i) {
        const Line segment(own[i], own[i + 1]);
        for (const Ref<ColorBase>& ref : otherBases) {
            ColorBase* other = ref.Get();
            if (!other) continue;
            const std::vector<Vec3>& theirs = other->GetLinePoints();
            for (size_t j = 0; j + 1 < theirs.size(); ++j) {
                Vec2 p;
                if (!LineIntersection::FindIntersection(segment, Line(theirs[j], theirs[j + 1]), p,
                                                        LineIntersection::kTolerance))
                    continue;
                char text[64];
                std::snprintf(text, sizeof text, "(%.2f, %.2f)", double(p.x), double(p.y));
                Log::Write(std::string("Intersection Point : ") + text);
                // The counter is static, so while a break runs, calls on other colliders also
                // return false at the guard.
                ++breakDepth_;
                other->BreakChain(p);
                --breakDepth_;
                // The break resets the list that theirs refers to, so the loops must not go on.
                return true;
            }
        }
    }
    return false;
}

}  // namespace tether::game

#include "game/puzzle/LineCollider.h"

#include <algorithm>
#include <cstdio>

#include "game/puzzle/ColorBase.h"
#include "game/puzzle/LineIntersection.h"
#include "platform/core/Log.h"

namespace tether::game {

namespace {
// The first crossing of segment `segment` with a segment of `theirs`, in their order.
bool SegmentCrosses(const Line& segment, const std::vector<Vec3>& theirs, Vec2& at) {
    for (size_t j = 0; j + 1 < theirs.size(); ++j)
        if (LineIntersection::FindIntersection(segment, Line(theirs[j], theirs[j + 1]), at,
                                               LineIntersection::kTolerance))
            return true;
    return false;
}

bool Crosses(const std::vector<Vec3>& own, const std::vector<Vec3>& theirs) {
    Vec2 at;
    for (size_t i = 0; i + 1 < own.size(); ++i)
        if (SegmentCrosses(Line(own[i], own[i + 1]), theirs, at)) return true;
    return false;
}
}  // namespace

bool LineCollider::StillCrossing(const ColorBase* other) const {
    return std::any_of(stillCrossing_.begin(), stillCrossing_.end(),
                       [&](const Ref<ColorBase>& r) { return r.Get() == other; });
}

void LineCollider::Remember(ColorBase* other) {
    if (!StillCrossing(other)) stillCrossing_.emplace_back(other);
}

void LineCollider::Forget(const ColorBase* other) {
    std::erase_if(stillCrossing_, [&](const Ref<ColorBase>& r) { return !r || r.Get() == other; });
}

bool LineCollider::IsIntersecting(const std::vector<Ref<ColorBase>>& otherBases) {
    const LineRenderer* renderer = line.Get();
    if (!renderer || renderer->positionCount() < 2) return false;
    const std::vector<Vec3>& own = renderer->positions();
    ColorBase* self = colorBase_.Get();

    // Lines that crossed at a break and have come apart since: their next crossing breaks again.
    // Asked also in an update nested in a break, whose line has just been reset, and of the other
    // bases that remember this line, since either line moving can part them.
    std::erase_if(stillCrossing_,
                  [&](const Ref<ColorBase>& r) { return !r || !Crosses(own, r->GetLinePoints()); });
    for (const Ref<ColorBase>& ref : otherBases) {
        LineCollider* theirs = ref ? ref->lineCollider.Get() : nullptr;
        if (self && theirs && theirs != this && theirs->StillCrossing(self) &&
            !Crosses(own, ref->GetLinePoints()))
            theirs->Forget(self);
    }
    if (breakDepth_ > 0) return false;

    bool crossing = false;
    for (size_t i = 0; i + 1 < own.size(); ++i) {
        const Line segment(own[i], own[i + 1]);
        for (const Ref<ColorBase>& ref : otherBases) {
            ColorBase* other = ref.Get();
            Vec2 p;
            if (!other || !SegmentCrosses(segment, other->GetLinePoints(), p)) continue;
            crossing = true;
            if (StillCrossing(other)) continue;
            char text[64];
            std::snprintf(text, sizeof text, "(%.2f, %.2f)", double(p.x), double(p.y));
            Log::Info(std::string("Intersection Point : ") + text);
            ++breakDepth_;
            other->BreakChain(p);
            --breakDepth_;
            // Its reset line may still lie across this one: this line does not break it again until
            // the two have come apart.
            if (Crosses(own, other->GetLinePoints())) Remember(other);
            return true;
        }
    }
    return crossing;
}

}  // namespace tether::game

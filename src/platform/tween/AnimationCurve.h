#pragma once
// A curve of keyframes with tangents, read by cubic Hermite interpolation. Used as a custom ease
// (time and value both normalised to 0..1 by convention, though any range is read).
//
// Keys must be in increasing time; the tween library sorts its own copy when a curve is given to a tween.
// Before the first key the curve holds the first key's value, after the last key the last key's value.
// An empty curve reads 0 everywhere (a tween with an empty custom curve runs linearly instead).
#include <vector>

#include "platform/core/TypeInfo.h"

namespace tether {

struct Keyframe {
    float time = 0;
    float value = 0;
    float inTangent = 0;   // slope arriving at this key
    float outTangent = 0;  // slope leaving this key
    static void Describe(StructBuilder<Keyframe>& b);
};

struct AnimationCurve {
    std::vector<Keyframe> keys;

    static void Describe(StructBuilder<AnimationCurve>& b);
    float Evaluate(float time) const;
    bool empty() const { return keys.empty(); }
    // Orders the keys by time without allocating (keys of equal time keep their order).
    void SortKeys();
};

}  // namespace tether

/*
 * Reads a smooth value from keyframes by finding the pair around a time and blending their values
 * and slopes; Evaluate relies on the time order that SortKeys sets up and does not check it.
 */
#include "platform/tween/AnimationCurve.h"

namespace tether {

void Keyframe::Describe(StructBuilder<Keyframe>& b) {
    b.Field<&Keyframe::time>("time");
    b.Field<&Keyframe::value>("value");
    b.Field<&Keyframe::inTangent>("inTangent");
    b.Field<&Keyframe::outTangent>("outTangent");
}

void AnimationCurve::Describe(StructBuilder<AnimationCurve>& b) {
    b.Field<&AnimationCurve::keys>("keys");
}

float AnimationCurve::Evaluate(float time) const {
    if (keys.empty()) return 0;
    if (!(time > keys.front().time)) return keys.front().value;  // NaN reads as the first key
    if (time >= keys.back().time) return keys.back().value;
    // Passing keys with `<=` makes the last of several equal-time keys win: with keys at 0, 0.5,
    // 0.5 and 1, time 0.5 starts from the third key.
    size_t i = 1;
    while (i < keys.size() && keys[i].time <= time) ++i;
    if (i >= keys.size()) return keys.back().value;
    const Keyframe& k0 = keys[i - 1];
    const Keyframe& k1 = keys[i];
    const float span = k1.time - k0.time;
    if (!(span > 0)) return k1.value;
    const float s = (time - k0.time) / span;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    // Tangents are slopes per unit of time, so span scales them to the 0..1 range of s.
    return h00 * k0.value + h10 * span * k0.outTangent + h01 * k1.value + h11 * span * k1.inTangent;
}

// Insertion sort: the strict `>` is what keeps equal times in order.
void AnimationCurve::SortKeys() {
    for (size_t i = 1; i < keys.size(); ++i) {
        const Keyframe k = keys[i];
        size_t j = i;
        while (j > 0 && keys[j - 1].time > k.time) {
            keys[j] = keys[j - 1];
            --j;
        }
        keys[j] = k;
    }
}

}  // namespace tether

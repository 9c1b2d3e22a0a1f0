/*
 * Turns a tween's normalised time into progress. EvaluateEase is the way in: it answers Custom
 * from the curve, pins both ends to exact values and leaves the times between them to Shaped.
 * Shaped holds a closed form for each built-in ease and relies on that range; its bounce and
 * elastic cases share OutBounce and ElasticShape. Nothing is kept between calls.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

#include "platform/tween/AnimationCurve.h"

namespace tether {

namespace {
// clang-format off
constexpr const char* kEaseNames[] = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InBack", "OutBack", "InOutBack",
    "InElastic", "OutElastic", "InOutElastic",
    "InBounce", "OutBounce", "InOutBounce",
    "Custom",
};
// clang-format on
static_assert(std::size(kEaseNames) == static_cast<size_t>(Ease::Custom) + 1);

constexpr float kPi = std::numbers::pi_v<float>;

// Four parabolas that meet at height 1, where t is 1/d, 2/d and 2.5/d. Each later arc moves t to
// its own middle, so the added constant is its lowest point: the second has its middle at 1.5/d
// and reaches 0.25 + 0.75 = 1 at both edges.
float OutBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Amplitude and phase shift of the elastic ease.
void ElasticShape(float strength, float period, float& a, float& s) {
    a = strength > 0 ? strength : kDefaultElasticAmplitude;
    // Below 1, asin(1 / a) has no real result, so the amplitude is raised to 1; period / 4 is what
    // the other branch gives for a = 1. The shift makes a * sin(-s * 2 * pi / period) equal -1,
    // which lets the wave meet its end value.
    if (a < 1) {
        a = 1;
        s = period / 4;
    } else {
        s = period / (2 * kPi) * std::asin(1 / a);
    }
}

float Shaped(Ease ease, float t, float strength, float period) {
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return -t * (t - 2);
        case Ease::InOutQuad:
            // The InOut power eases double t and join two halves at 0.5. Here t = 0.75 becomes
            // 1.5, then 0.5, and gives -0.5 * (0.5 * -1.5 - 1) = 0.875.
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            t -= 1;
            return t * t * t + 1;
        case Ease::InOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            // Subtracting 2 makes t run from -1 to 0 in the second half: 0.75 becomes -0.5 and
            // gives 0.5 * (-0.125 + 2) = 0.9375.
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::InQuart:
            return t * t * t * t;
        case Ease::OutQuart:
            t -= 1;
            // An even power loses the sign of t - 1, hence the negation that the cubic and quintic
            // forms do without.
            return -(t * t * t * t - 1);
        case Ease::InOutQuart:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t;
            t -= 2;
            return -0.5f * (t * t * t * t - 2);
        case Ease::InQuint:
            return t * t * t * t * t;
        case Ease::OutQuint:
            t -= 1;
            return t * t * t * t * t + 1;
        case Ease::InOutQuint:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t * t * t + 2);
        case Ease::InExpo:
            // Tends to 2^-10, about 0.001, rather than 0 as t nears 0; the exact start comes from
            // EvaluateEase.
            return std::pow(2.0f, 10 * (t - 1));
        case Ease::OutExpo:
            return 1 - std::pow(2.0f, -10 * t);
        case Ease::InOutExpo:
            t *= 2;
            if (t < 1) return 0.5f * std::pow(2.0f, 10 * (t - 1));
            return 0.5f * (2 - std::pow(2.0f, -10 * (t - 1)));
        case Ease::InCirc:
            // The root needs t within -1..1, which EvaluateEase ensures by returning early outside
            // 0..1.
            return -(std::sqrt(1 - t * t) - 1);
        case Ease::OutCirc:
            t -= 1;
            return std::sqrt(1 - t * t);
        case Ease::InOutCirc:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::InBack: {
            const float s = strength > 0 ? strength : kDefaultBackOvershoot;
            // Negative while t < s / (s + 1), about 0.63 for the default; at t = 0.5 the result is
            // about -0.088.
            return t * t * ((s + 1) * t - s);
        }
        case Ease::OutBack: {
            const float s = strength > 0 ? strength : kDefaultBackOvershoot;
            t -= 1;
            return t * t * ((s + 1) * t + s) + 1;
        }
        case Ease::InOutBack: {
            // The factor applies to a caller's strength as well as to the default.
            const float s = (strength > 0 ? strength : kDefaultBackOvershoot) * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
            t -= 2;
            return 0.5f * (t * t * ((s + 1) * t + s) + 2);
        }
        case Ease::InElastic: {
            const float p = period > 0 ? period : kDefaultElasticPeriod;
            float a, s;
            ElasticShape(strength, p, a, s);
            t -= 1;
            return -(a * std::pow(2.0f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
        }
        case Ease::OutElastic: {
            const float p = period > 0 ? period : kDefaultElasticPeriod;
            float a, s;
            ElasticShape(strength, p, a, s);
            return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
        }
        case Ease::InOutElastic: {
            const float p = period > 0 ? period : kDefaultInOutElasticPeriod;
            float a, s;
            ElasticShape(strength, p, a, s);
            // Maps t to -1..1 so that the wave grows before 0 and decays after it; both halves
            // give 0.5 at the join.
            t = 2 * t - 1;
            if (t < 0) return -0.5f * (a * std::pow(2.0f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
            return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) * 0.5f + 1;
        }
        case Ease::InBounce:
            // Bounce In is Out turned round in both time and progress; InOut below fits one of
            // each into half the range.
            return 1 - OutBounce(1 - t);
        case Ease::OutBounce:
            return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return (1 - OutBounce(1 - 2 * t)) * 0.5f;
            return OutBounce(2 * t - 1) * 0.5f + 0.5f;
        case Ease::Custom:
            return t;
    }
    // A number outside the enum reads as linear.
    return t;
}
}  // namespace

// The span views a static table, so it stays valid after the call. The static_assert checks only
// the count: a new ease must take the same position in the enum and in the table.
std::span<const char* const> EnumNames(Ease) {
    return kEaseNames;
}

// Custom is handled before the end checks because a curve may start or end at values other than 0
// and 1, and may be read outside that range.
float EvaluateEase(Ease ease, float t, float strength, float period, const AnimationCurve* curve) {
    if (ease == Ease::Custom) return curve && !curve->empty() ? curve->Evaluate(t) : t;
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return Shaped(ease, t, strength, period);
}

}  // namespace tether

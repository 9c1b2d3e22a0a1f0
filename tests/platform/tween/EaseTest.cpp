/*
 * Compares the easing functions with closed forms worked out here in double precision, then checks
 * the parameters, the custom curve and the data description of the tween settings. Reference
 * supplies the expected value for a built-in ease and leans on OutBounceRef for the bounce family.
 * Agreement is tested only at interior points, because some of the formulas miss 0 or 1 at the
 * ends, where exact values are demanded instead. The tests share no state and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "platform/tween/AnimationCurve.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenSettings.h"

using namespace tether;

namespace {

constexpr double kPi = std::numbers::pi;

// The published closed forms, written out independently of the library (double precision).
double OutBounceRef(double t) {
    // Four parabolas with one steepness, 7.5625 = 2.75 squared, so the first reaches 1 at t = 1 /
    // 2.75. Neighbouring arcs meet at 1: at t = 2 / 2.75 the second gives 7.5625 * (0.5 / 2.75)^2
    // + 0.75 = 0.25 + 0.75.
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) return 7.5625 * (t - 1.5 / 2.75) * (t - 1.5 / 2.75) + 0.75;
    if (t < 2.5 / 2.75) return 7.5625 * (t - 2.25 / 2.75) * (t - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (t - 2.625 / 2.75) * (t - 2.625 / 2.75) + 0.984375;
}

double Reference(Ease e, double t) {
    // s2 is the larger overshoot that InOutBack uses in both of its halves; InBack and OutBack use
    // s.
    const double s = 1.70158, s2 = 1.70158 * 1.525;
    // Elastic with amplitude 1: phase shift p / 4.
    const double p = 0.3, pio = 0.45;
    switch (e) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            // The second half is the first one turned about (0.5, 0.5): t = 0.25 gives 0.125 and t
            // = 0.75 gives 1 - 0.25 / 2 = 0.875. The other InOut power curves follow the same
            // pattern.
            return t < 0.5 ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3);
        case Ease::InOutCubic:
            return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
        case Ease::InQuart:
            return std::pow(t, 4);
        case Ease::OutQuart:
            return 1 - std::pow(1 - t, 4);
        case Ease::InOutQuart:
            return t < 0.5 ? 8 * std::pow(t, 4) : 1 - std::pow(-2 * t + 2, 4) / 2;
        case Ease::InQuint:
            return std::pow(t, 5);
        case Ease::OutQuint:
            return 1 - std::pow(1 - t, 5);
        case Ease::InOutQuint:
            return t < 0.5 ? 16 * std::pow(t, 5) : 1 - std::pow(-2 * t + 2, 5) / 2;
        case Ease::InExpo:
            // Gives 2^-10, about 0.001, at t = 0 rather than 0, so this form must not be used to
            // check the start.
            return std::pow(2, 10 * t - 10);
        case Ease::OutExpo:
            return 1 - std::pow(2, -10 * t);
        case Ease::InOutExpo:
            return t < 0.5 ? std::pow(2, 20 * t - 10) / 2 : (2 - std::pow(2, -20 * t + 10)) / 2;
        case Ease::InCirc:
            return 1 - std::sqrt(1 - t * t);
        case Ease::OutCirc:
            return std::sqrt(1 - (t - 1) * (t - 1));
        case Ease::InOutCirc:
            return t < 0.5 ? (1 - std::sqrt(1 - 4 * t * t)) / 2
                           : (std::sqrt(1 - std::pow(-2 * t + 2, 2)) + 1) / 2;
        case Ease::InBack:
            return (s + 1) * t * t * t - s * t * t;
        case Ease::OutBack:
            return 1 + (s + 1) * std::pow(t - 1, 3) + s * std::pow(t - 1, 2);
        case Ease::InOutBack:
            return t < 0.5 ? (std::pow(2 * t, 2) * ((s2 + 1) * 2 * t - s2)) / 2
                           : (std::pow(2 * t - 2, 2) * ((s2 + 1) * (t * 2 - 2) + s2) + 2) / 2;
        case Ease::InElastic:
            // The quarter-period shift makes the sine -1 at t = 1, so the leading minus brings the
            // result to exactly 1 in theory.
            return -std::pow(2, 10 * (t - 1)) * std::sin((t - 1 - p / 4) * 2 * kPi / p);
        case Ease::OutElastic:
            return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
        case Ease::InOutElastic: {
            // u runs from -1 to 1, so the swing grows up to the middle and dies away after it.
            // Both branches give 0.5 at u = 0.
            const double u = 2 * t - 1;
            if (u < 0) return -0.5 * std::pow(2, 10 * u) * std::sin((u - pio / 4) * 2 * kPi / pio);
            return 0.5 * std::pow(2, -10 * u) * std::sin((u - pio / 4) * 2 * kPi / pio) + 1;
        }
        case Ease::InBounce:
            // OutBounce mirrored in time and value: OutBounce(0.75) is 0.97265625, so
            // InBounce(0.25) is 0.02734375.
            return 1 - OutBounceRef(1 - t);
        case Ease::OutBounce:
            return OutBounceRef(t);
        case Ease::InOutBounce:
            return t < 0.5 ? (1 - OutBounceRef(1 - 2 * t)) / 2 : (1 + OutBounceRef(2 * t - 1)) / 2;
        case Ease::Custom:
            return t;
    }
    return t;
}

TEST(EaseTest, EveryEaseMatchesItsClosedFormAndHitsBothEndsExactly) {
    // These land on all four bounce arcs (0.3, 0.5, 0.75 and 0.97 are one of each) and on 0.5,
    // where the InOut formulas change branch.
    const double points[] = {0.1, 0.25, 0.3, 0.5, 0.62, 0.75, 0.9, 0.97};
    // Custom is the loop bound, so an ease declared before it is picked up here and needs its own
    // case in Reference, or it is compared with a straight line.
    for (int i = 0; i < static_cast<int>(Ease::Custom); ++i) {
        const Ease e = static_cast<Ease>(i);
        const std::string name = EnumNames(e)[i];
        // Exact equality, not a tolerance: a finished tween has to land on its end value without a
        // residue.
        EXPECT_EQ(EvaluateEase(e, 0.0f), 0.0f) << name;
        EXPECT_EQ(EvaluateEase(e, 1.0f), 1.0f) << name;
        // The tolerance covers the gap between the float result and the double reference.
        for (double t : points)
            EXPECT_NEAR(EvaluateEase(e, static_cast<float>(t)), Reference(e, t), 2e-5) << name << " at " << t;
    }
}

TEST(EaseTest, ParametersChangeOvershootAndElasticShape) {
    // Back with overshoot 3: t^2 (4t - 3); its lowest point is deeper than with the default.
    EXPECT_NEAR(EvaluateEase(Ease::InBack, 0.5f, 3.0f), 0.25 * (2 - 3), 1e-6);
    // At 0.5 the default overshoot gives about -0.088, against -0.25 for overshoot 3.
    EXPECT_LT(EvaluateEase(Ease::InBack, 0.5f, 3.0f), EvaluateEase(Ease::InBack, 0.5f));
    // Elastic with amplitude 2 and period 0.5: s = p / (2 pi) * asin(1 / a).
    const double a = 2, p = 0.5, s = p / (2 * kPi) * std::asin(1 / a), t = 0.3;
    // asin(1 / 2) is pi / 6, so s is 1 / 24. With that shift the formula still starts at 2 *
    // sin(-pi / 6) + 1 = 0.
    EXPECT_NEAR(EvaluateEase(Ease::OutElastic, 0.3f, 2.0f, 0.5f),
                a * std::pow(2, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1, 2e-5);
    // An amplitude below 1 is read as 1.
    EXPECT_FLOAT_EQ(EvaluateEase(Ease::OutElastic, 0.3f, 0.5f), EvaluateEase(Ease::OutElastic, 0.3f));
}

TEST(EaseTest, CustomEaseReadsItsCurveByHermiteInterpolation) {
    AnimationCurve curve;
    // The final 2 is the slope with which the curve leaves the key at 0; the other slopes are 0,
    // so their terms drop out of the sums below.
    curve.keys = {{1, 1, 0, 0}, {0, 0, 0, 2}};  // out of order on purpose
    curve.SortKeys();
    // h10 * span * 2 + h01 at s = 0.5: 0.125 * 2 + 0.5.
    EXPECT_NEAR(EvaluateEase(Ease::Custom, 0.5f, 0, 0, &curve), 0.75, 1e-6);
    // h10 is 0.140625 and h01 is 0.15625, so the expected value is 0.28125 + 0.15625 = 0.4375.
    const double s = 0.25, h10 = s * s * s - 2 * s * s + s, h01 = -2 * s * s * s + 3 * s * s;
    EXPECT_NEAR(curve.Evaluate(0.25f), 2 * h10 + h01, 1e-6);
    EXPECT_EQ(curve.Evaluate(-1.0f), 0.0f);  // held before the first key and after the last
    EXPECT_EQ(curve.Evaluate(2.0f), 1.0f);
    EXPECT_EQ(EvaluateEase(Ease::Custom, 0.4f), 0.4f);  // no curve: linear
    AnimationCurve empty;
    EXPECT_EQ(EvaluateEase(Ease::Custom, 0.4f, 0, 0, &empty), 0.4f);
}

TEST(EaseTest, SettingsRecordDeclaresItsFieldsForDataFiles) {
    const ValueType& type = ValueTypeFor<TweenSettings>();
    ASSERT_EQ(type.kind, ValueKind::Struct);
    std::vector<std::string> names;
    // The order matters as well as the names: the checks below fetch ease and curve by positions 1
    // and 2.
    for (const FieldInfo& f : *type.fields) names.push_back(f.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"duration", "ease", "curve", "cycles", "cycleMode", "startDelay",
                                        "endDelay", "unscaledTime", "fixedTiming", "strength", "period"}));
    const ValueType& ease = *type.fields->at(1).type;
    ASSERT_EQ(ease.kind, ValueKind::Enum);
    // Ties Custom to the last place in the enum, which the loop bound in the first test relies on.
    EXPECT_EQ(ease.enumNames.size(), static_cast<size_t>(Ease::Custom) + 1);
    EXPECT_STREQ(ease.enumNames[static_cast<int>(Ease::OutQuad)], "OutQuad");
    EXPECT_STREQ(ease.enumNames[static_cast<int>(Ease::InOutBounce)], "InOutBounce");
    const ValueType& curve = *type.fields->at(2).type;
    ASSERT_EQ(curve.kind, ValueKind::Struct);
    EXPECT_EQ(curve.fields->at(0).type->kind, ValueKind::List);
    EXPECT_STREQ(ValueTypeFor<CycleMode>().enumNames[static_cast<int>(CycleMode::BackAndForth)],
                 "BackAndForth");
    // Defaults: the library's default ease, one cycle, scaled per-frame time.
    const TweenSettings d;
    EXPECT_EQ(d.ease, Ease::OutQuad);
    EXPECT_EQ(d.cycles, 1);
    EXPECT_FALSE(d.unscaledTime || d.fixedTiming);
}

}  // namespace

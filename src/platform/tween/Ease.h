#pragma once
// Easing functions: map a tween's normalised time t in [0, 1] to its progress.
//
// The closed forms are the classic published ones (sine, power, exponential, circular, back, elastic,
// bounce; each In, Out and InOut). Every ease except Custom gives exactly 0 at t = 0 and exactly 1 at
// t = 1, so a tween's last update writes its exact end value. Back and Elastic overshoot (progress
// outside 0..1); tweens extrapolate accordingly.
//
// Parameters (a tween's `strength` and `period`; 0 means the ease's default):
//   Back:    strength = overshoot, default 1.70158 (InOutBack scales it by 1.525, as the classic form does).
//   Elastic: strength = amplitude, default 1 (an amplitude below 1 is read as 1); period default 0.3
//            for InElastic and OutElastic, 0.45 for InOutElastic.
// Custom reads the given curve at t; without a curve (or with an empty one) it is linear.
#include <cstdint>
#include <span>

namespace tether {

struct AnimationCurve;

// clang-format off
enum class Ease : int32_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Custom,
};
// clang-format on

// Names as data files write them ("OutQuad"), indexed by the enum's value.
std::span<const char* const> EnumNames(Ease);

// The library's built-in default ease, for tweens that are given none.
constexpr Ease kDefaultEase = Ease::OutQuad;
constexpr float kDefaultBackOvershoot = 1.70158f;
constexpr float kDefaultElasticAmplitude = 1.0f;
constexpr float kDefaultElasticPeriod = 0.3f;
constexpr float kDefaultInOutElasticPeriod = 0.45f;

float EvaluateEase(Ease ease, float t, float strength = 0, float period = 0,
                   const AnimationCurve* curve = nullptr);

}  // namespace tether

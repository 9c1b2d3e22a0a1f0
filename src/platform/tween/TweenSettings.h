#pragma once
// The settings record of one tween, as level data gives it (doors, animation presets, camera volumes).
//
// Timeline of a tween: startDelay, then `cycles` cycles of `duration` each, then endDelay, then it
// completes. The start delay is waited once before the first cycle (the start value is read when it
// ends); the end delay once after the last cycle, holding the end value (OnComplete runs when it ends).
#include <cstdint>
#include <span>

#include "platform/core/TypeInfo.h"
#include "platform/tween/AnimationCurve.h"
#include "platform/tween/Ease.h"

namespace tether {

// How a tween of several cycles runs its cycles after the first.
enum class CycleMode : int32_t {
    Restart,       // each cycle runs start -> end again (the value jumps back to the start)
    BackAndForth,  // odd cycles run end -> start: the same curve played in reverse
    Incremental,   // each cycle continues from where the last ended, by the same change
};
std::span<const char* const> EnumNames(CycleMode);

struct TweenSettings {
    float duration = 1.0f;  // seconds per cycle; 0 or less jumps to the end at the first update
    Ease ease = kDefaultEase;
    AnimationCurve curve;  // read when ease is Custom
    int32_t cycles = 1;    // any negative value: endless; 0 is read as 1
    CycleMode cycleMode = CycleMode::Restart;
    float startDelay = 0;
    float endDelay = 0;
    bool unscaledTime = false;  // real time: the time scale is ignored
    bool fixedTiming = false;   // runs after each physics step instead of once per frame
    float strength = 0;         // overshoot (back eases) or amplitude (elastic eases); 0: the ease's default
    float period = 0;           // period of the elastic eases; 0: the ease's default

    TweenSettings() = default;
    // A bare duration converts to settings: Move(t, end, 0.5f) or Move(t, end, {0.5f, Ease::Linear}).
    TweenSettings(float durationSeconds, Ease easeKind = kDefaultEase)
        : duration(durationSeconds), ease(easeKind) {}

    static void Describe(StructBuilder<TweenSettings>& b);
};

}  // namespace tether

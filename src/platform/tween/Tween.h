#pragma once
// A handle to one tween (or sequence, or delayed call) of a TweenSystem.
//
// Handles are ids with a generation: a handle whose tween has completed or been killed, or whose
// system is gone, reads as inactive and every call on it does nothing. Copy them freely; they own
// nothing. The tween belongs to its system until it completes or is killed.
//
// Configuration (ease, cycles, delays, timing, target) may be changed at any time and applies from
// the next update; change a tween's timing before adding it to a sequence, since its place there is
// fixed when it is added. Callbacks may be set or replaced at any time, also from inside a callback.
//
// Control (Pause, Play, Kill, Complete) acts on top-level tweens. A tween added to a sequence is
// driven by its sequence: control calls on it do nothing; control its sequence instead.
#include <cstdint>
#include <functional>

#include "platform/core/Handle.h"
#include "platform/tween/AnimationCurve.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenSettings.h"

namespace tether {

class TweenSystem;
struct TweenNode;

class Tween {
  public:
    Tween() = default;

    // Made and not yet completed or killed (also while paused, waiting its start delay, or nested).
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    // Active, not paused, and (when nested) its sequence playing.
    bool IsPlaying() const;
    bool IsSequence() const;
    bool IsNested() const;
    // Its clock: seconds run so far, start delay included (nested: its time inside its sequence).
    double Elapsed() const;
    // startDelay + cycles x duration + endDelay; infinity when endless; 0 when inactive.
    double TotalDuration() const;

    // ---- configuration ----
    Tween& SetEase(Ease ease, float strength = 0, float period = 0);
    Tween& SetEase(const AnimationCurve& curve);  // Custom ease
    Tween& SetCycles(int32_t cycles, CycleMode mode = CycleMode::Restart);
    Tween& SetStartDelay(float seconds);
    Tween& SetEndDelay(float seconds);
    Tween& SetUnscaledTime(bool unscaled = true);
    Tween& SetFixedTiming(bool fixed = true);
    // Every field but the duration of a leaf tween (a sequence's duration is its contents').
    Tween& SetTiming(const TweenSettings& settings);
    // The identity used by the by-target calls (Kill(target)...); when it is destroyed the tween ends
    // quietly. Transform and material tweens already target their object or material.
    Tween& SetTarget(const Referenceable* target);

    // ---- callbacks ----
    // OnUpdate: after every update in which the tween wrote its value (a sequence: every update once
    // started). OnComplete: once, after the final update (which writes the exact end value).
    // Neither runs for a tween that is killed without completing or whose target was destroyed.
    Tween& OnUpdate(std::function<void()> fn);
    Tween& OnComplete(std::function<void()> fn);

    // ---- control ----
    void Pause();
    void Play();
    // complete: jump to the end first (as Complete()).
    void Kill(bool complete = false);
    // Jumps to the end value (endless: the end of the cycle under way), runs OnUpdate then OnComplete,
    // and ends the tween. Inside its own callback, this takes effect as soon as the callback returns.
    void Complete();

    friend bool operator==(const Tween& a, const Tween& b) {
        return a.system_.handle() == b.system_.handle() && a.index_ == b.index_ &&
               a.generation_ == b.generation_;
    }

  protected:
    friend class TweenSystem;
    Tween(TweenSystem* system, uint32_t index, uint32_t generation);
    // The live node, or null.
    TweenNode* Node() const;
    TweenSystem* System() const;

    Ref<TweenSystem> system_;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace tether

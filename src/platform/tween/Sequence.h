#pragma once
// A sequence: tweens, intervals and callbacks placed on one timeline that plays as a single tween.
//
// Build it before its first update (the frame's tween update after it was made); additions to a
// sequence that has started, or that is itself nested, are refused with a log line. A tween added to
// a sequence leaves the top level: it plays only as part of the sequence, and is killed with it.
// A tween that is already playing, already nested, endless, or the sequence itself, cannot be added.
//
// Times are in the sequence's own seconds, before its ease. A sequence's defaults: linear ease, one
// cycle, restart. Its cycles replay the whole timeline (restart jumps every part back to its start
// value; back-and-forth plays the timeline in reverse; incremental offsets every part by its change).
// A part's start value is read once, the first time the part starts; later cycles reuse it.
// A callback, and a nested tween's OnComplete, run each time the playhead passes their time (the
// tween's end) going forward: once per cycle, and not on the way back of a back-and-forth cycle. An update
// that skips whole cycles (a long frame) runs only the callbacks of the cycle it leaves and of the one it
// lands in.
#include <functional>

#include "platform/tween/Tween.h"

namespace tether {

class Sequence : public Tween {
  public:
    Sequence() = default;

    // After everything added so far.
    Sequence& Append(Tween tween);
    // At the start time of the most recently added part (tween, interval or callback).
    Sequence& Join(Tween tween);
    Sequence& Insert(float time, Tween tween);
    Sequence& AppendInterval(float seconds);
    Sequence& AppendCallback(std::function<void()> fn);
    Sequence& InsertCallback(float time, std::function<void()> fn);
    // One cycle of the timeline as laid out so far, in seconds.
    double Duration() const;

  private:
    friend class TweenSystem;
    using Tween::Tween;
};

}  // namespace tether

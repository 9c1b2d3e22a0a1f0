// Cycles, sequences and callbacks on a tween system driven directly with exact binary time steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/tween/TweenSystem.h"

using namespace tether;

namespace {

using Events = std::vector<std::string>;

class SequenceTest : public ::testing::Test {
  protected:
    // Advances the system to absolute time `t` (seconds) in steps of `step`.
    void RunTo(double t, double step = 0.125) {
        // Whole steps only, so a time between steps is overshot: RunTo(0.3) from 0 stops at 0.375.
        // A time already reached runs no update, and the clock never goes back.
        while (now + 1e-9 < t) {
            now += step;  // callbacks run inside the update and read the time it advances to
            tweens.Update(static_cast<float>(step), static_cast<float>(step));
        }
    }
    Tween Track(float& var, float from, float to, float duration, const std::string& name,
                Ease ease = Ease::Linear) {
        Tween t = tweens.Value(nullptr, from, to, {duration, ease}, [&var](float v) { var = v; });
        t.OnComplete([this, name] { events.push_back(name + "@" + std::to_string(now)); });
        return t;
    }
    TweenSystem tweens;
    double now = 0;
    Events events;
};

// Samples must be in ascending time, since RunTo only moves forward, and they count from the start
// of the case.
struct CycleCase {
    CycleMode mode;
    int cycles;
    Ease ease;
    std::vector<std::pair<double, float>> samples;  // time -> value of a 0 -> 10 tween of 1 s
    float end;
    double endTime;
};

TEST_F(SequenceTest, CycleModes) {
    // 0.9375, so the eased return trip should read 9.375 at 1.25 s.
    const double oq = 1 - 0.25 * 0.25;  // OutQuad(0.75)
    const CycleCase cases[] = {
        {CycleMode::Restart, 2, Ease::Linear, {{0.25, 2.5f}, {1.0, 0.0f}, {1.25, 2.5f}}, 10.0f, 2.0},
        {CycleMode::BackAndForth, 2, Ease::Linear, {{0.25, 2.5f}, {1.25, 7.5f}, {1.75, 2.5f}}, 0.0f, 2.0},
        // Back: the same curve played in reverse, so at 0.25 s into the return it reads the curve at 0.75.
        {CycleMode::BackAndForth, 3, Ease::OutQuad, {{1.25, static_cast<float>(10 * oq)}}, 10.0f, 3.0},
        {CycleMode::Incremental, 3, Ease::Linear, {{0.5, 5.0f}, {1.25, 12.5f}, {2.5, 25.0f}}, 30.0f, 3.0},
    };
    for (const CycleCase& c : cases) {
        SCOPED_TRACE(std::string(EnumNames(c.mode)[static_cast<int>(c.mode)]) + " x" +
                     std::to_string(c.cycles));
        // Restarting the clock is sound because the previous case's tween has completed by now;
        // its callbacks refer to locals of that pass and must not run later.
        now = 0;
        float v = -1;
        bool done = false;
        Tween t = tweens.Value(nullptr, 0, 10, {1.0f, c.ease}, [&](float x) { v = x; });
        t.SetCycles(c.cycles, c.mode).OnComplete([&] { done = true; });
        // A time on a cycle boundary belongs to the next cycle: Restart reads 0 at 1.0 s, yet the
        // last cycle finishes on 10 rather than wrapping.
        for (const auto& [time, value] : c.samples) {
            RunTo(time);
            EXPECT_NEAR(v, value, 1e-5) << "at " << time;
        }
        // One step before the end, which proves that completion comes on the step reaching endTime
        // and not sooner.
        RunTo(c.endTime - 0.125);
        EXPECT_FALSE(done);
        RunTo(c.endTime);
        EXPECT_TRUE(done);
        EXPECT_EQ(v, c.end);
    }
}

TEST_F(SequenceTest, EndlessTweenCompletesAtTheEndOfItsCurrentCycle) {
    float v = -1;
    int completes = 0;
    Tween t = tweens.Value(nullptr, 0, 10, {1.0f, Ease::Linear}, [&](float x) { v = x; });
    t.SetCycles(-1, CycleMode::BackAndForth).OnComplete([&] { ++completes; });
    EXPECT_EQ(t.TotalDuration(), std::numeric_limits<double>::infinity());
    // Counting cycles from 0, odd ones run back, so a quarter into cycle 5 the value is 10 - 2.5 =
    // 7.5. Completing then jumps to the end of that return trip, which is 0.
    RunTo(5.25);  // cycle 5 runs back
    EXPECT_NEAR(v, 7.5f, 1e-5);
    t.Complete();
    EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(t.IsActive());
}

// Chained, grouped and inserted parts, an interval and a callback, with every completion recorded.
TEST_F(SequenceTest, ChainedAndGroupedPartsRunOnOneTimeline) {
    float a = -1, b = -1, c = -1, d = -1;
    int calls = 0;
    Sequence s = tweens.NewSequence();
    // Append places a part at the current end, Join starts it together with the part before, and
    // Insert takes an absolute time. The callback has no length, so C starts at 0.75, straight
    // after the interval.
    s.Append(Track(a, 0, 1, 0.5f, "A"))    // 0 .. 0.5
        .Join(Track(b, 0, 1, 0.25f, "B"))  // 0 .. 0.25
        .AppendInterval(0.25f)             // 0.5 .. 0.75
        .AppendCallback([&] {
            ++calls;
            events.push_back("call@" + std::to_string(now));
        })                                           // 0.75
        .Append(Track(c, 0, 1, 0.5f, "C"))           // 0.75 .. 1.25
        .Insert(0.25f, Track(d, 0, 1, 0.25f, "D"));  // 0.25 .. 0.5
    s.OnComplete([&] { events.push_back("seq@" + std::to_string(now)); });
    EXPECT_DOUBLE_EQ(s.Duration(), 1.25);
    RunTo(0.375);
    EXPECT_FLOAT_EQ(a, 0.75f);
    EXPECT_EQ(b, 1.0f);
    EXPECT_EQ(c, -1.0f);  // not started: never written
    // D began at 0.25 and is 0.125 s into its 0.25 s.
    EXPECT_FLOAT_EQ(d, 0.5f);
    RunTo(1.0);
    EXPECT_FLOAT_EQ(c, 0.5f);
    // Runs well past the end, so a completion or callback that fired twice would show up as an
    // extra event.
    RunTo(2.0);
    EXPECT_EQ(c, 1.0f);
    // Order within one update counts too: A is reported before D at 0.5, and the sequence after
    // its last part at 1.25.
    EXPECT_EQ(events, (Events{"B@0.250000", "A@0.500000", "D@0.500000", "call@0.750000", "C@1.250000",
                              "seq@1.250000"}));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, SequenceCyclesReplayTheTimeline) {
    struct Case {
        CycleMode mode;
        std::vector<std::pair<double, float>> samples;
        float end;
        int calls;
    };
    // Two chained parts writing one value: 0 -> 1 over 0.5 s, then 1 -> 2 over 0.5 s; a callback at 0.5 s.
    // Incremental offsets each part by its own change per cycle (1 -> 2, then 2 -> 3).
    const Case cases[] = {
        {CycleMode::Restart, {{0.75, 1.5f}, {1.25, 0.5f}, {1.75, 1.5f}}, 2.0f, 2},
        {CycleMode::BackAndForth, {{0.75, 1.5f}, {1.25, 1.5f}, {1.75, 0.5f}}, 0.0f, 1},
        {CycleMode::Incremental, {{1.25, 1.5f}, {1.75, 2.5f}}, 3.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumNames(c.mode)[static_cast<int>(c.mode)]);
        now = 0;
        float v = -1;
        int calls = 0;
        Sequence s = tweens.NewSequence();
        // Both parts write v without overlapping in time, so v shows which part the timeline is
        // playing.
        s.Append(tweens.Value(nullptr, 0, 1, {0.5f, Ease::Linear}, [&](float x) { v = x; }));
        s.AppendCallback([&] { ++calls; });
        s.Append(tweens.Value(nullptr, 1, 2, {0.5f, Ease::Linear}, [&](float x) { v = x; }));
        s.SetCycles(2, c.mode);
        for (const auto& [time, value] : c.samples) {
            RunTo(time);
            EXPECT_NEAR(v, value, 1e-5) << "at " << time;
        }
        RunTo(2.0);
        // Incremental ends on 3, not 4: the last part shifts by its own change of 1, not by the
        // sequence's total of 2.
        EXPECT_EQ(v, c.end);
        // With BackAndForth the callback fires on the way out but not on the way back, hence one
        // call against two for the other modes.
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(s.IsActive());
    }
}

TEST_F(SequenceTest, SequenceEaseWarpsItsTime) {
    float v = -1;
    Sequence s = tweens.NewSequence();
    s.Append(tweens.Value(nullptr, 0, 1, {1.0f, Ease::Linear}, [&](float x) { v = x; }));
    s.SetEase(Ease::InQuad);
    // InQuad turns 0.5 of the duration into 0.25 on the inner timeline, and the linear part reads
    // that directly.
    RunTo(0.5);
    EXPECT_NEAR(v, 0.25f, 1e-6);
    RunTo(1.0);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(SequenceTest, NestedTweensFollowTheirSequence) {
    float v = -1;
    Tween part = tweens.Value(nullptr, 0, 1, {1.0f, Ease::Linear}, [&](float x) { v = x; });
    Sequence s = tweens.NewSequence();
    s.Append(part);
    EXPECT_TRUE(part.IsNested());
    part.Pause();  // does nothing on a nested tween
    RunTo(0.25);
    EXPECT_FLOAT_EQ(v, 0.25f);
    // Pausing works only through the owner: the part reports that it is not playing and its value
    // holds for the next 0.25 s.
    s.Pause();
    EXPECT_FALSE(part.IsPlaying());
    RunTo(0.5);
    EXPECT_FLOAT_EQ(v, 0.25f);
    s.Play();
    s.Kill();
    EXPECT_FALSE(part.IsActive());  // killed with its sequence
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(SequenceTest, RefusedAdditionsAreLoggedAndIgnored) {
    RecordingLogSink log;
    // The echo switch is global, so it is turned back on at the end of the test; the sink still
    // records the expected messages.
    Log::SetEchoToStderr(false);
    float v = 0;
    Sequence s = tweens.NewSequence();
    Tween playing = tweens.Value(nullptr, 0, 1, 1.0f, [&](float x) { v = x; });
    s.Append(tweens.Value(nullptr, 0, 1, 1.0f, [](float) {}));
    // One step is enough to start both s and playing, which is what makes the next two additions
    // refusable.
    RunTo(0.125);
    s.Append(tweens.Value(nullptr, 0, 1, 1.0f, [](float) {}));
    EXPECT_TRUE(log.Contains(
        "tween: a sequence that has started or is nested takes no more parts; the tween is ignored"));
    Sequence other = tweens.NewSequence();
    other.Append(playing);
    EXPECT_TRUE(
        log.Contains("tween: a tween that is already playing or nested cannot be added to a sequence"));
    EXPECT_FALSE(playing.IsNested());
    other.Append(other);
    EXPECT_TRUE(log.Contains("tween: a sequence cannot contain itself"));
    Tween endless = tweens.Value(nullptr, 0, 1, 1.0f, [](float) {});
    endless.SetCycles(-1);
    other.Append(endless);
    EXPECT_TRUE(log.Contains("tween: an endless tween plays one cycle inside a sequence"));
    // Only the endless tween was accepted, counted as one cycle of 1 s. Had either refused part
    // been added, the duration would be longer.
    EXPECT_DOUBLE_EQ(other.Duration(), 1.0);
    Log::SetEchoToStderr(true);
}

// ---- reentrancy ----

TEST_F(SequenceTest, KillingFromInsideCallbacksIsSafe) {
    float a = -1, b = -1;
    int aUpdates = 0, aCompletes = 0, bCompletes = 0;
    // Created before ta on purpose: tb is updated first in each pass, so it has already moved to
    // 0.375 when the third callback kills it.
    Tween tb = tweens.Value(nullptr, 0, 1, {1.0f, Ease::Linear}, [&](float x) { b = x; });
    tb.OnComplete([&] { ++bCompletes; });
    Tween ta = tweens.Value(nullptr, 0, 1, {1.0f, Ease::Linear}, [&](float x) { a = x; });
    ta.OnUpdate([&] {
        if (++aUpdates == 3) {
            tb.Kill();
            ta.Kill();  // itself, from its own callback
        }
    });
    ta.OnComplete([&] { ++aCompletes; });
    RunTo(1.0);
    EXPECT_FLOAT_EQ(a, 0.375f);
    EXPECT_FLOAT_EQ(b, 0.375f);  // updated before A in each pass, then stopped where it was
    EXPECT_EQ(aUpdates, 3);
    // Kill stops a tween without running its OnComplete, although the clock goes on to the time
    // both would have ended.
    EXPECT_EQ(aCompletes + bCompletes, 0);
    EXPECT_FALSE(ta.IsActive() || tb.IsActive());
}

TEST_F(SequenceTest, CallbacksMayStartKillAllAndCompleteAll) {
    float chained = -1;
    int completes = 0;
    // An OnComplete that starts the next tween: it takes its first step in the next update.
    Tween first = tweens.Value(nullptr, 0, 1, {0.25f, Ease::Linear}, [](float) {});
    first.OnComplete([&] {
        tweens.Value(nullptr, 0, 1, {0.5f, Ease::Linear}, [&](float x) { chained = x; }).OnComplete([&] {
            ++completes;
        });
    });
    RunTo(0.25);
    // The new tween was created in the update that ended the first one, so it has not written
    // anything yet. One step later it is 0.125 / 0.5 = 0.25 of the way.
    EXPECT_EQ(chained, -1.0f);
    RunTo(0.375);
    EXPECT_FLOAT_EQ(chained, 0.25f);
    // CompleteAll from inside an update: every tween, the caller included, completes once.
    int selfCompletes = 0;
    Tween caller = tweens.Value(nullptr, 0, 1, 1.0f, [](float) {});
    caller.OnUpdate([&] { tweens.CompleteAll(); }).OnComplete([&] { ++selfCompletes; });
    RunTo(0.5);
    // By its own clock the chained tween would stand at 0.5 here, so the 1 can only come from
    // CompleteAll.
    EXPECT_EQ(chained, 1.0f);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(selfCompletes, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    // KillAll from inside an update, with a sequence whose part runs the callback.
    int after = 0;
    Sequence s = tweens.NewSequence();
    Tween part = tweens.Value(nullptr, 0, 1, 1.0f, [](float) {});
    part.OnUpdate([&] { tweens.KillAll(); });
    s.Append(part).AppendCallback([&] { ++after; });
    s.OnComplete([&] { ++after; });
    // Due at 0.1 s, within the very step in which the part's callback kills everything. It must
    // not fire, even though its time is reached in that update.
    tweens.DelayedCall(0.1f, [&] { ++after; });
    RunTo(2.0);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(SequenceTest, DelayedCallsInGameOrRealTime) {
    int game = 0, real = 0;
    tweens.DelayedCall(1.0f, [&] { ++game; });
    // The final true puts this call on real time; the one above counts game time.
    tweens.DelayedCall(
        1.0f, [&] { ++real; }, true);
    // Calls Update directly because RunTo feeds the same step to both clocks. Four steps of 0.25
    // add up to exactly 1 s.
    for (int i = 0; i < 4; ++i) tweens.Update(0.0f, 0.25f);  // game time stands still
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    for (int i = 0; i < 4; ++i) tweens.Update(0.25f, 0.25f);
    EXPECT_EQ(game, 1);
    EXPECT_EQ(real, 1);
}

TEST_F(SequenceTest, CustomCurveEase) {
    AnimationCurve smooth;
    // Flat slopes at both keys make the curve 3t^2 - 2t^3, which gives 0.15625 at 0.25, so v
    // should be 1.5625. The default OutQuad would give 4.375, so the check also shows that SetEase
    // replaced it.
    smooth.keys = {{0, 0, 0, 0}, {1, 1, 0, 0}};
    float v = -1;
    tweens.Value(nullptr, 0, 10, {1.0f}, [&](float x) { v = x; }).SetEase(smooth);
    RunTo(0.25);
    EXPECT_NEAR(v, 10 * (3 * 0.0625 - 2 * 0.015625), 1e-5);
    RunTo(1.0);
    EXPECT_EQ(v, 10.0f);
}

}  // namespace

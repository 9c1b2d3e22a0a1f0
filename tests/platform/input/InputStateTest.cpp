// Touch phases frame by frame, pointer and key queries, the UI touch filter and the multi-touch switch.
#include <gtest/gtest.h>

#include <vector>

#include "InputTestUtil.h"
#include "platform/core/Log.h"
#include "platform/input/InputState.h"

namespace tether {
namespace {

using test::Describe;

// Feeds scripted finger and key events to InputState and checks what each frame shows. Events are
// queued first, and BeginFrame then turns them into touches, pointer answers and key answers for
// that frame. Table-driven cases go through RunFrames, which records the game's and the UI's touch
// lists as text, while the other tests queue events and step the frames by hand. Every test builds
// its own InputState, so nothing carries over between them.
struct TimedEvent {
    int frame;
    InputEvent event;
};

// Both lists get one string per frame run, so the same index in each means the same frame.
struct Frames {
    std::vector<std::string> game;
    std::vector<std::string> ui;
};

// The UI's button covers x < 100.
bool ButtonHit(Vec2 p) {
    // The comparison is strict, so x = 100 already belongs to the game. kButton (x = 50) hits,
    // while kP and kQ miss.
    return p.x < 100;
}

// Scans the whole list for each frame, so events sharing a frame are queued in list order, which
// decides cases such as down, up, down. An event whose frame is frameCount or later is never
// queued.
Frames RunFrames(InputState& state, const std::vector<TimedEvent>& events, int frameCount) {
    Frames out;
    for (int f = 0; f < frameCount; ++f) {
        for (const TimedEvent& te : events)
            if (te.frame == f) state.QueueEvent(te.event);
        // Must come after the frame's events are queued, as anything queued later would show up
        // one frame late.
        state.BeginFrame(f);
        out.game.push_back(Describe(state.Touches()));
        out.ui.push_back(Describe(state.UiTouches()));
    }
    return out;
}

// kP and kQ differ so that a move between them is a real change of position, and both lie outside
// the button.
const Vec2 kP{500, 800};
const Vec2 kQ{600, 900};
const Vec2 kButton{50, 50};

// In these four helpers f is the finger id; the frame number stands in the enclosing TimedEvent.
// So {2, M(0, kQ)} moves finger 0 in frame 2.
InputEvent D(int f, Vec2 p = kP) {
    return InputEvent::Down(f, p);
}
InputEvent M(int f, Vec2 p) {
    return InputEvent::Move(f, p);
}
InputEvent U(int f, Vec2 p = kP) {
    return InputEvent::Up(f, p);
}
InputEvent C(int f, Vec2 p = kP) {
    return InputEvent::Cancel(f, p);
}

struct PhaseCase {
    const char* name;
    bool multiTouch;
    std::vector<TimedEvent> events;
    // Its length also sets how many frames are run, so a trailing "" checks that an ended touch is
    // gone from the list.
    std::vector<std::string> game;  // one entry per frame, from frame 0
    std::vector<std::string> ui;    // empty: no UI touches expected at all
};

// A finger shows one phase per frame, and an event that would need a second phase waits. With
// down, up and down all queued in frame 1, frame 1 shows Began, frame 2 Ended, frame 3 Began again
// and frame 4 Stationary.
const std::vector<PhaseCase> kPhaseCases = {
    {"held over frames then lifted",
     true,
     {{1, D(0)}, {3, U(0)}},
     {"", "0:Began", "0:Stationary", "0:Ended", ""},
     {}},
    {"tap whose down and up arrive in one frame",
     true,
     {{1, D(0)}, {1, U(0)}},
     {"", "0:Began", "0:Ended", ""},
     {}},
    {"moving then resting",
     true,
     {{1, D(0)}, {2, M(0, kQ)}, {4, M(0, kP)}},
     {"", "0:Began", "0:Moved", "0:Stationary", "0:Moved", "0:Stationary"},
     {}},
    {"down, up, down in one frame",
     true,
     {{1, D(0)}, {1, U(0)}, {1, D(0)}},
     {"", "0:Began", "0:Ended", "0:Began", "0:Stationary"},
     {}},
    {"held finger lifts and touches again in one frame",
     true,
     {{1, D(0)}, {3, U(0)}, {3, D(0)}},
     {"", "0:Began", "0:Stationary", "0:Ended", "0:Began", "0:Stationary"},
     {}},
    {"cancel", true, {{1, D(0)}, {3, C(0)}}, {"", "0:Began", "0:Stationary", "0:Canceled", ""}, {}},
    {"cancel in the frame of the down", true, {{1, D(0)}, {1, C(0)}}, {"", "0:Began", "0:Canceled", ""}, {}},
    {"repeated down and stray up change nothing",
     true,
     {{1, D(0)}, {2, D(0, kQ)}, {2, U(5)}, {3, M(7, kQ)}},
     {"", "0:Began", "0:Stationary", "0:Stationary"},
     {}},
    {"two fingers, multi-touch on",
     true,
     {{1, D(0)}, {2, D(1, kQ)}, {3, U(0)}, {5, U(1, kQ)}},
     {"", "0:Began", "0:Stationary 1:Began", "0:Ended 1:Stationary", "1:Stationary", "1:Ended", ""},
     {}},
    {"two fingers, multi-touch off: the second shows once the first is gone",
     false,
     {{1, D(0)}, {2, D(1, kQ)}, {3, U(0)}, {5, U(1, kQ)}},
     {"", "0:Began", "0:Stationary", "0:Ended", "1:Stationary", "1:Ended", ""},
     {}},
    {"two fingers lift in one frame",
     true,
     {{1, D(0)}, {1, D(1, kQ)}, {3, U(0)}, {3, U(1, kQ)}},
     {"", "0:Began 1:Began", "0:Stationary 1:Stationary", "0:Ended 1:Ended", ""},
     {}},
    {"one finger's waiting up does not hold back another finger",
     true,
     {{1, D(0)}, {1, U(0)}, {1, D(1, kQ)}},
     {"", "0:Began 1:Began", "0:Ended 1:Stationary", "1:Stationary"},
     {}},
    {"touch that begins on a button belongs to the UI to its end",
     true,
     {{1, D(0, kButton)}, {2, M(0, kP)}, {3, U(0)}},
     {"", "", "", "", ""},
     {"", "0:Began", "0:Moved", "0:Ended", ""}},
    {"UI touch beside a game touch",
     true,
     {{1, D(0, kButton)}, {2, D(1)}, {3, U(0, kButton)}, {4, U(1)}},
     {"", "", "1:Began", "1:Stationary", "1:Ended", ""},
     {"", "0:Began", "0:Stationary", "0:Ended", "", ""}},
    {"multi-touch off: a finger that comes down during a UI touch stays hidden",
     false,
     {{1, D(0, kButton)}, {2, D(1)}, {3, U(0, kButton)}, {5, U(1)}},
     {"", "", "", "", "1:Stationary", "1:Ended"},
     {"", "0:Began", "0:Stationary", "0:Ended", "", ""}},
};

TEST(InputState, PhasesFrameByFrame) {
    for (const PhaseCase& c : kPhaseCases) {
        SCOPED_TRACE(c.name);
        InputState state;
        state.SetMultiTouchEnabled(c.multiTouch);
        state.SetTouchFilter(ButtonHit);
        Frames got = RunFrames(state, c.events, int(c.game.size()));
        EXPECT_EQ(got.game, c.game);
        // An omitted UI list becomes one empty string per frame, so these cases still fail if a
        // touch strays into the UI list.
        std::vector<std::string> ui = c.ui.empty() ? std::vector<std::string>(c.game.size()) : c.ui;
        EXPECT_EQ(got.ui, ui);
    }
}

TEST(InputState, FilterIsAskedOnceWhenATouchBegins) {
    InputState state;
    std::vector<Vec2> asked;
    state.SetTouchFilter([&](Vec2 p) {
        asked.push_back(p);
        return false;
    });
    // Finger 0's move and up add no question; only the two downs do, and the second is asked about
    // in the very frame that finger 0 lifts.
    RunFrames(state, {{1, D(0)}, {2, M(0, kQ)}, {3, U(0, kQ)}, {3, D(1, kButton)}}, 5);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], kP);
    EXPECT_EQ(asked[1], kButton);
}

TEST(InputState, PositionsAndDeltas) {
    InputState state;
    state.QueueEvent(D(0, {100, 200}));
    state.QueueEvent(M(0, {110, 200}));
    state.BeginFrame(0);
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(110, 200));  // moves after the down count on its frame
    // The slide from 100 to 110 happened before the touch was first shown, so Began carries no
    // delta.
    EXPECT_EQ(state.GetTouch(0).deltaPosition, Vec2(0, 0));

    state.QueueEvent(M(0, {120, 230}));
    state.QueueEvent(M(0, {130, 250}));
    state.BeginFrame(1);
    EXPECT_EQ(state.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(130, 250));
    // Both moves merge into one step measured from the last shown position: (130, 250) - (110,
    // 200) = (20, 50).
    EXPECT_EQ(state.GetTouch(0).deltaPosition, Vec2(20, 50));
    EXPECT_EQ(state.PointerPosition(), Vec2(130, 250));

    state.BeginFrame(2);
    EXPECT_EQ(state.GetTouch(0).deltaPosition, Vec2(0, 0));

    // A quick tap with a slide: Began where the slide got to, Ended where it lifted.
    state.QueueEvent(U(0, {130, 250}));
    // Finger 0 shows as Ended here and is gone in the next frame, which leaves finger 1 as the
    // only touch there.
    state.BeginFrame(3);
    state.QueueEvent(D(1, {300, 300}));
    state.QueueEvent(M(1, {340, 300}));
    state.QueueEvent(U(1, {400, 310}));
    state.BeginFrame(4);
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(340, 300));
    state.BeginFrame(5);
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(400, 310));
    // Measured from where Began was shown: (400, 310) - (340, 300).
    EXPECT_EQ(state.GetTouch(0).deltaPosition, Vec2(60, 10));
}

TEST(InputState, PointerQueries) {
    InputState state;
    state.SetTouchFilter(ButtonHit);
    struct Expect {
        bool wentDown, held;
        Vec2 position;
    };
    std::vector<TimedEvent> events = {
        {0, M(0, {200, 300})},                 // hover
        {1, D(0, {210, 310})}, {3, D(1, kQ)},  // a second finger is not the pointer going down
        {4, U(0, {220, 320})}, {5, U(1, kQ)}, {7, D(2, kButton)},  // UI touches are not the game's pointer
        {8, U(2, kButton)},
    };
    // In frame 4 finger 0's up still sets the position, but finger 1 keeps the pointer held. In
    // frame 5 finger 1 lifts, so held turns false and the position becomes kQ. The UI touch in
    // frames 7 and 8 leaves all three answers alone.
    std::vector<Expect> expected = {
        {false, false, {200, 300}}, {true, true, {210, 310}},  {false, true, {210, 310}},
        {false, true, {210, 310}},  {false, true, {220, 320}}, {false, false, kQ},
        {false, false, kQ},         {false, false, kQ},        {false, false, kQ},
    };
    for (int f = 0; f < int(expected.size()); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        for (const TimedEvent& te : events)
            if (te.frame == f) state.QueueEvent(te.event);
        state.BeginFrame(f);
        EXPECT_EQ(state.PointerWentDown(), expected[f].wentDown);
        EXPECT_EQ(state.PointerHeld(), expected[f].held);
        EXPECT_EQ(state.PointerPosition(), expected[f].position);
    }
}

TEST(InputState, KeysGoDownForOneFrame) {
    InputState state;
    state.QueueEvent(InputEvent::KeyDown(Key::J));
    state.QueueEvent(InputEvent::KeyDown(Key::A));
    state.BeginFrame(0);
    EXPECT_TRUE(state.KeyWentDown(Key::J));
    EXPECT_TRUE(state.KeyWentDown(Key::A));
    EXPECT_FALSE(state.KeyWentDown(Key::Escape));
    EXPECT_FALSE(state.KeyWentDown(Key::Unknown));
    // No key-up is queued; starting the next frame is enough to clear the presses.
    state.BeginFrame(1);
    EXPECT_FALSE(state.KeyWentDown(Key::J));
    EXPECT_FALSE(state.KeyWentDown(Key::A));
}

TEST(InputState, MultiTouchSwitchTakesEffectAtTheNextFrame) {
    InputState state;
    state.QueueEvent(D(0));
    state.QueueEvent(D(1, kQ));
    state.BeginFrame(0);
    EXPECT_EQ(state.TouchCount(), 2);
    state.SetMultiTouchEnabled(false);
    EXPECT_EQ(state.TouchCount(), 2);
    state.BeginFrame(1);
    // Finger 1 is hidden, not forgotten: when the switch goes back on it returns as Stationary,
    // without a second Began.
    EXPECT_EQ(Describe(state.Touches()), "0:Stationary");
    state.SetMultiTouchEnabled(true);
    state.BeginFrame(2);
    EXPECT_EQ(Describe(state.Touches()), "0:Stationary 1:Stationary");
}

TEST(InputState, FingersBeyondCapacityAreDroppedWithALogLine) {
    RecordingLogSink log;
    InputState state;
    // The <= queues one finger more than fits.
    for (int f = 0; f <= InputState::kMaxTouches; ++f) state.QueueEvent(D(f, Vec2(100.0f + f, 500)));
    // The up of the dropped finger must not disturb the touches that were kept.
    state.QueueEvent(U(InputState::kMaxTouches));
    state.BeginFrame(0);
    EXPECT_EQ(state.TouchCount(), InputState::kMaxTouches);
    EXPECT_TRUE(log.Contains("too many fingers"));
    state.QueueEvent(U(0));
    state.BeginFrame(1);
    // The lifted finger still takes up a place as Ended in frame 1, so the count only falls in
    // frame 2.
    state.BeginFrame(2);
    EXPECT_EQ(state.TouchCount(), InputState::kMaxTouches - 1);
    state.QueueEvent(D(40));  // room again
    state.BeginFrame(3);
    EXPECT_EQ(state.TouchCount(), InputState::kMaxTouches);
}

TEST(InputState, FrameEventsListWhatWasTaken) {
    InputState state;
    state.QueueEvent(M(3, kQ));  // hover: not a touch event
    state.QueueEvent(D(0));
    state.QueueEvent(U(0));  // waits for the next frame
    state.QueueEvent(InputEvent::KeyDown(Key::J));
    state.BeginFrame(0);
    ASSERT_EQ(state.FrameEvents().size(), 2u);
    EXPECT_EQ(state.FrameEvents()[0].kind, InputEventKind::Down);
    // The key was queued behind the waiting up yet is taken now, so a waiting event does not hold
    // back keys.
    EXPECT_EQ(state.FrameEvents()[1].kind, InputEventKind::KeyDown);
    // Nothing new was queued; the one event listed is the up left over from frame 0.
    state.BeginFrame(1);
    ASSERT_EQ(state.FrameEvents().size(), 1u);
    EXPECT_EQ(state.FrameEvents()[0].kind, InputEventKind::Up);
    EXPECT_EQ(state.frame(), 1);
}

}  // namespace
}  // namespace tether

// SDL events into touches: the mouse and a touch screen give the same phases, SDL's made-up events
// from the other device do not count twice, keys, focus loss, window-to-screen mapping.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "InputTestUtil.h"
#include "platform/input/InputState.h"
#include "platform/input/ScreenMapping.h"

namespace tether {
namespace {

// A 540 x 960 window showing the whole virtual screen at half size.
const ScreenMapping kHalf = ScreenMapping::Fit({540, 960});

SDL_Event MouseButton(bool down, float screenX, float screenY, Uint32 which = 0,
                      Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = int(screenX / 2);
    e.button.y = int((1920 - screenY) / 2);
    return e;
}

SDL_Event MouseMotion(float screenX, float screenY, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = int(screenX / 2);
    e.motion.y = int((1920 - screenY) / 2);
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID finger, float screenX, float screenY, SDL_TouchID touch = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = touch;
    e.tfinger.fingerId = finger;
    e.tfinger.x = screenX / 1080;
    e.tfinger.y = 1 - screenY / 1920;
    return e;
}

SDL_Event FocusLost() {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    return e;
}

SDL_Event KeyDown(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

enum class Source { Mouse, Finger };

// One pointer's gesture, as steps per frame, fed through either device.
struct Step {
    int frame;
    InputEventKind kind;
    float x, y;
};

std::vector<SDL_Event> Translate(const Step& s, Source source) {
    if (s.kind == InputEventKind::Cancel) return {FocusLost()};
    if (source == Source::Mouse) {
        if (s.kind == InputEventKind::Move) return {MouseMotion(s.x, s.y)};
        return {MouseButton(s.kind == InputEventKind::Down, s.x, s.y)};
    }
    Uint32 type = s.kind == InputEventKind::Down   ? SDL_FINGERDOWN
                  : s.kind == InputEventKind::Move ? SDL_FINGERMOTION
                                                   : SDL_FINGERUP;
    return {Finger(type, 1234, s.x, s.y)};
}

struct Seen {
    std::string phases;  // without finger ids: the two devices use different ones
    Vec2 position;
};

std::vector<Seen> Play(const std::vector<Step>& steps, Source source, int frames) {
    InputState state;
    std::vector<Seen> seen;
    for (int f = 0; f < frames; ++f) {
        for (const Step& s : steps)
            if (s.frame == f)
                for (const SDL_Event& e : Translate(s, source)) state.HandleSdlEvent(e, kHalf);
        state.BeginFrame(f);
        std::string phases;
        for (const Touch& t : state.Touches()) phases += std::string(TouchPhaseName(t.phase)) + " ";
        seen.push_back({phases, state.TouchCount() ? state.GetTouch(0).position : Vec2(-1, -1)});
    }
    return seen;
}

TEST(SdlInput, MouseAndTouchScreenGiveTheSamePhases) {
    using K = InputEventKind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<const char*> phases;
    };
    const std::vector<Case> cases = {
        {"press, drag, rest, release",
         {{1, K::Down, 200, 400}, {2, K::Move, 300, 600}, {4, K::Up, 300, 600}},
         {"", "Began ", "Moved ", "Stationary ", "Ended ", ""}},
        {"click in one frame", {{1, K::Down, 200, 400}, {1, K::Up, 200, 400}}, {"", "Began ", "Ended ", ""}},
        {"focus lost while held",
         {{1, K::Down, 200, 400}, {3, K::Cancel, 0, 0}},
         {"", "Began ", "Stationary ", "Canceled ", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int frames = int(c.phases.size());
        std::vector<Seen> mouse = Play(c.steps, Source::Mouse, frames);
        std::vector<Seen> finger = Play(c.steps, Source::Finger, frames);
        for (int f = 0; f < frames; ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(mouse[f].phases, c.phases[f]);
            EXPECT_EQ(finger[f].phases, c.phases[f]);
            EXPECT_NEAR(mouse[f].position.x, finger[f].position.x, 0.01f);
            EXPECT_NEAR(mouse[f].position.y, finger[f].position.y, 0.01f);
        }
    }
}

TEST(SdlInput, PositionsAreVirtualScreenPixelsFromTheBottomLeft) {
    InputState state;
    SDL_Event e = MouseButton(true, 0, 0);
    e.button.x = 100;  // window pixels, top-left origin, half scale
    e.button.y = 900;
    state.HandleSdlEvent(e, kHalf);
    state.BeginFrame(0);
    ASSERT_EQ(state.TouchCount(), 1);
    EXPECT_EQ(state.GetTouch(0).fingerId, kMouseFingerId);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(200, 120));
}

TEST(SdlInput, MadeUpEventsFromTheOtherDeviceDoNotCountTwice) {
    // A finger on the screen, and the mouse events SDL makes from it.
    InputState state;
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 500, 500), kHalf);
    state.HandleSdlEvent(MouseButton(true, 500, 500, SDL_TOUCH_MOUSEID), kHalf);
    state.HandleSdlEvent(MouseMotion(600, 600, SDL_TOUCH_MOUSEID), kHalf);
    state.BeginFrame(0);
    EXPECT_EQ(test::Describe(state.Touches()), "1:Began");
    EXPECT_FALSE(state.PointerPosition() == Vec2(600, 600));

    // The mouse, and the touch events SDL makes from it.
    InputState other;
    other.HandleSdlEvent(MouseButton(true, 500, 500), kHalf);
    other.HandleSdlEvent(Finger(SDL_FINGERDOWN, 0, 500, 500, SDL_MOUSE_TOUCHID), kHalf);
    other.BeginFrame(0);
    EXPECT_EQ(test::Describe(other.Touches()), "0:Began");
}

TEST(SdlInput, OnlyTheLeftButtonIsThePointer) {
    InputState state;
    state.HandleSdlEvent(MouseButton(true, 500, 500, 0, SDL_BUTTON_RIGHT), kHalf);
    state.BeginFrame(0);
    EXPECT_EQ(state.TouchCount(), 0);
    state.HandleSdlEvent(MouseButton(false, 500, 500), kHalf);  // release of a press we never saw
    state.HandleSdlEvent(MouseMotion(300, 300), kHalf);         // hover moves the pointer only
    state.BeginFrame(1);
    EXPECT_EQ(state.TouchCount(), 0);
    EXPECT_EQ(state.PointerPosition(), Vec2(300, 300));
}

TEST(SdlInput, FingersGetTheLowestFreeIdWithoutWaitingBehindAnOldFinger) {
    InputState state;
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 900, 200, 200), kHalf);
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 901, 400, 400), kHalf);
    state.BeginFrame(0);
    EXPECT_EQ(test::Describe(state.Touches()), "1:Began 2:Began");

    // Finger 1 lifts; in the next frame, while its Ended touch is still listed, a new finger taps within one
    // frame and another lands. Neither may take an id whose touch or events are still pending, or it
    // would wait behind them.
    state.HandleSdlEvent(Finger(SDL_FINGERUP, 900, 200, 200), kHalf);
    state.BeginFrame(1);
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 902, 600, 600), kHalf);
    state.HandleSdlEvent(Finger(SDL_FINGERUP, 902, 600, 600), kHalf);
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 903, 700, 700), kHalf);
    state.BeginFrame(2);
    EXPECT_EQ(test::Describe(state.Touches()), "2:Stationary 3:Began 4:Began");
    state.BeginFrame(3);
    EXPECT_EQ(test::Describe(state.Touches()), "2:Stationary 3:Ended 4:Stationary");
    state.BeginFrame(4);
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 904, 100, 100), kHalf);
    state.BeginFrame(5);
    EXPECT_EQ(test::Describe(state.Touches()), "2:Stationary 4:Stationary 1:Began");
}

TEST(SdlInput, FocusLossCancelsEveryHeldFinger) {
    InputState state;
    state.HandleSdlEvent(MouseButton(true, 100, 100), kHalf);
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 5, 500, 500), kHalf);
    state.BeginFrame(0);
    state.HandleSdlEvent(Finger(SDL_FINGERMOTION, 5, 520, 500), kHalf);
    state.HandleSdlEvent(FocusLost(), kHalf);
    state.BeginFrame(1);
    EXPECT_EQ(test::Describe(state.Touches()), "0:Canceled 1:Canceled");
    EXPECT_NEAR(state.GetTouch(1).position.x, 520, 0.01f);
    // The device's own late ups change nothing.
    state.HandleSdlEvent(MouseButton(false, 100, 100), kHalf);
    state.HandleSdlEvent(Finger(SDL_FINGERUP, 5, 500, 500), kHalf);
    state.BeginFrame(2);
    EXPECT_EQ(state.TouchCount(), 0);
    EXPECT_TRUE(state.FrameEvents().empty());
}

TEST(SdlInput, KeysWithoutRepeats) {
    InputState state;
    state.HandleSdlEvent(KeyDown(SDLK_j), kHalf);
    state.HandleSdlEvent(KeyDown(SDLK_ESCAPE), kHalf);
    state.HandleSdlEvent(KeyDown(SDLK_5), kHalf);
    state.BeginFrame(0);
    EXPECT_TRUE(state.KeyWentDown(Key::J));
    EXPECT_TRUE(state.KeyWentDown(Key::Escape));
    EXPECT_TRUE(state.KeyWentDown(Key::Num5));
    EXPECT_FALSE(state.KeyWentDown(Key::K));
    state.HandleSdlEvent(KeyDown(SDLK_j, /*repeat=*/true), kHalf);
    state.BeginFrame(1);
    EXPECT_FALSE(state.KeyWentDown(Key::J));  // holding J is one press
    state.HandleSdlEvent(KeyDown(SDLK_a), kHalf);
    state.HandleSdlEvent(KeyDown(SDLK_F13), kHalf);
    state.BeginFrame(2);
    EXPECT_TRUE(state.KeyWentDown(Key::A));
    EXPECT_EQ(state.FrameEvents().size(), 1u);
}

TEST(SdlInput, FingerEventsWithSdlVideoRunning) {
    // With video up, SDL is asked what kind of device a finger comes from; an unknown device is taken as
    // a touch screen rather than crashing or being dropped.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    InputState state;
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 500, 500, 4242), kHalf);
    state.BeginFrame(0);
    EXPECT_EQ(test::Describe(state.Touches()), "1:Began");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(ScreenMapping, LetterboxedWindow) {
    // A square window: the portrait screen is 562.5 wide, centred, bars left and right.
    ScreenMapping m = ScreenMapping::Fit({1000, 1000});
    EXPECT_FLOAT_EQ(m.viewportSize.x, 562.5f);
    EXPECT_FLOAT_EQ(m.viewportOrigin.x, 218.75f);
    struct Case {
        Vec2 window, screen;
    };
    for (Case c : {Case{{218.75f, 0}, {0, 1920}}, Case{{781.25f, 1000}, {1080, 0}},
                   Case{{500, 500}, {540, 960}}, Case{{0, 500}, {-420, 960}}}) {
        Vec2 s = m.WindowToScreen(c.window);
        EXPECT_NEAR(s.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(s.y, c.screen.y, 1e-3f);
    }
    Vec2 n = m.NormalizedToScreen({0.5f, 0.25f});
    EXPECT_NEAR(n.y, 1440, 1e-3f);
    // A minimised window maps to the origin instead of dividing by zero.
    EXPECT_EQ(ScreenMapping::Fit({0, 0}).WindowToScreen({10, 10}), Vec2(0, 0));
}

TEST(ScreenMapping, AGivenFunctionReplacesTheTransform) {
    // As the app passes the render window's mapping; finger positions go through it too.
    std::vector<Vec2> asked;
    ScreenMapping m = ScreenMapping::FromFunction({400, 800}, [&](Vec2 w) {
        asked.push_back(w);
        return Vec2(w.x * 3, 1920 - w.y * 2);
    });
    InputState state;
    state.HandleSdlEvent(MouseButton(true, 0, 0), m);              // window (0, 960)
    state.HandleSdlEvent(Finger(SDL_FINGERDOWN, 1, 540, 960), m);  // normalised (0.5, 0.5)
    state.BeginFrame(0);
    ASSERT_EQ(state.TouchCount(), 2);
    EXPECT_EQ(state.GetTouch(0).position, Vec2(0, 0));
    EXPECT_EQ(state.GetTouch(1).position, Vec2(600, 1120));
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1], Vec2(200, 400));
}

TEST(Key, NamesReadBack) {
    for (int k = 1; k < kKeyCount; ++k) {
        Key key = static_cast<Key>(k);
        ASSERT_FALSE(KeyName(key).empty());
        EXPECT_EQ(KeyFromName(KeyName(key)), key);
    }
    EXPECT_EQ(KeyFromName("j"), Key::J);
    EXPECT_EQ(KeyFromName("ESCAPE"), Key::Escape);
    EXPECT_EQ(KeyFromName("F13"), Key::Unknown);
    EXPECT_EQ(KeyFromName(""), Key::Unknown);
}

}  // namespace
}  // namespace tether

// Leaving the app: window focus, minimising and the app's background state, injected as SDL events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "RunTest.h"
#include "app/Engine.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/services/AnalyticsCall.h"
#include "platform/services/AnalyticsOutput.h"
#include "platform/store/SaveStore.h"
#include "support/GameFixture.h"

namespace tether::testing {
namespace {

SDL_Event WindowEvent(SDL_WindowEventID id) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = Uint8(id);
    return e;
}

SDL_Event AppEvent(SDL_EventType type) {
    SDL_Event e{};
    e.type = type;
    return e;
}

// Steps the engine as the program's loop does; returns the game time that passed.
double RunFrames(GameFixture& game, int frames) {
    const double before = game.world().time().time;
    for (int i = 0; i < frames; ++i) game.engine().Step(1.0 / 60.0);
    return game.world().time().time - before;
}

TEST(AppLifecycle, EachWayOfLeavingPausesTimeAndSoundAndComingBackResumes) {
    struct Case {
        const char* name;
        SDL_Event leave, back;
    };
    const Case cases[] = {
        {"focus", WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
        {"minimised", WindowEvent(SDL_WINDOWEVENT_MINIMIZED), WindowEvent(SDL_WINDOWEVENT_RESTORED)},
        {"background (will)", AppEvent(SDL_APP_WILLENTERBACKGROUND), AppEvent(SDL_APP_DIDENTERFOREGROUND)},
        {"background (did)", AppEvent(SDL_APP_DIDENTERBACKGROUND), AppEvent(SDL_APP_WILLENTERFOREGROUND)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameFixture game;
        game.Load("Boot");
        EXPECT_GT(RunFrames(game, 10), 0.15);
        game.engine().HandleSdlEvent(c.leave);
        EXPECT_TRUE(game.engine().paused());
        EXPECT_TRUE(game.audio().paused());
        const uint64_t frames = game.world().time().frameCount;
        EXPECT_EQ(RunFrames(game, 30), 0.0) << "game time stands still";
        EXPECT_EQ(game.world().time().frameCount, frames);
        game.engine().HandleSdlEvent(c.back);
        EXPECT_FALSE(game.engine().paused());
        EXPECT_FALSE(game.audio().paused());
        EXPECT_GT(RunFrames(game, 10), 0.15);
    }
}

// A window opens its sound device with its first sound, not before (its first frames and a screen
// that has made no sound do without it), and a pause that came before holds on it. Headless runs have
// their silent output from the start.
TEST(AppLifecycle, AWindowsSoundDeviceOpensWithItsFirstSound) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "no page to draw in under node: drawn runs are not tested";
#endif
    EXPECT_TRUE(GameFixture().audio().deviceOpen()) << "headless";
    GameFixture game("-", TETHER_ASSETS_DIR, /*drawn=*/true);
    EXPECT_FALSE(game.audio().deviceOpen());
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    game.world().Step(1.0 / 60.0);  // the program's loop would not step while paused; the world may
    game.world().Step(1.0 / 60.0);
    EXPECT_FALSE(game.audio().deviceOpen()) << "frames drawn, no sound made";
    GameObject* speaker = game.world().CreateObject("Speaker");
    speaker->AddComponent<AudioSource>()->PlayOneShot(
        AudioClip::FromSamples("click", 22050, 1, std::vector<int16_t>(2205)));
    ASSERT_TRUE(game.audio().deviceOpen()) << "opened for the first sound";
    EXPECT_TRUE(game.audio().device().paused()) << "out of focus before the device opened";
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_FALSE(game.audio().device().paused());
}

// Minimised while out of focus: focus coming back is not enough, the window must be restored too.
TEST(AppLifecycle, ResumesOnlyWhenEveryReasonHasGone) {
    GameFixture game;
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_MINIMIZED));
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(game.engine().paused());
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(game.engine().paused());
    game.engine().HandleSdlEvent(WindowEvent(SDL_WINDOWEVENT_MOVED));  // not about leaving
    game.engine().HandleSdlEvent(AppEvent(SDL_MOUSEMOTION));
    EXPECT_FALSE(game.engine().paused());
}

// A phone may end a background app without another word: a write still pending (the file was locked
// when it was made) goes to the file as the app leaves.
TEST(AppLifecycle, LeavingFlushesThePendingWrites) {
    TempFolder tmp;
    const std::string folder = tmp / "data";
    GameFixture game(folder);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/save.db").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_FALSE(game.store().SetInt("LEVEL", 6));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(game.store().HasPendingWrites());

    game.engine().HandleSdlEvent(AppEvent(SDL_APP_WILLENTERBACKGROUND));
    EXPECT_FALSE(game.store().HasPendingWrites());
    EXPECT_EQ(SaveStore::Open(folder).GetInt("LEVEL", -1), 6);
}

// A browser's engine keeps no analytics journal in its storage: the calls reach the log only.
TEST(AnalyticsJournal, SwitchedOffTheCallsReachTheLogAndNoFile) {
    TempFolder tmp;
    const std::string folder = tmp / "data";
    RecordingLogSink log;
    {
        EngineOptions eo;
        eo.dataDir = folder;
        eo.logToFile = false;
        eo.analyticsJournal = false;
        Engine engine(eo);
        engine.analytics()->Emit(AnalyticsCall{});
    }
    EXPECT_FALSE(std::filesystem::exists(folder + "/analytics.jsonl"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/save.db")) << "the rest of the folder is kept as ever";
    bool logged = false;
    for (const std::string& l : log.lines) logged |= l.rfind("analytics: ", 0) == 0;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace tether::testing

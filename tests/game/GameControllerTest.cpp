// The game controller: the move budget and the race between completion and failure, the completion
// sequence and its timings, retry, the labels, and the in-place next level.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ShellScene.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/loader.h"
#include "game/shapes/InputManager.h"
#include "platform/render/ParticleEffect.h"
#include "platform/store/SaveStore.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"
#include "support/StoreFolderCopy.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::shell;
using tether::testing::GameFixture;

namespace {

constexpr int kFailFrames = 126;     // 2.1 s
constexpr int kConfettiFrames = 30;  // 0.5 s
constexpr int kScreenFrames = 60;    // 1 s

ShellSetup BudgetOf(int moves, int confetti = 0) {
    ShellSetup s;
    s.levels[0].moves = moves;
    s.confetti = confetti;
    return s;
}

// The frame (counted from now) at which each screen first showed, -1 when it never did.
struct ScreenFrames {
    int gameOver = -1;
    int levelComplete = -1;
};

void Note(ScreenFrames& seen, int frame) {
    if (KitScreen() == UiFlowKit::Screen::GameOver && seen.gameOver < 0) seen.gameOver = frame;
    if (KitScreen() == UiFlowKit::Screen::LevelComplete && seen.levelComplete < 0) seen.levelComplete = frame;
}

// ---- the race between the last move and the completion ----

struct RaceCase {
    const char* name;
    int completeAtFrame;  // frames after the last move at which the level completes; -1: never
    int expectGameOverFrame;
    int expectFailReports;
    bool expectLevelComplete;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
    *os << c.name;
}

class BudgetOfOneRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(BudgetOfOneRace, TheLastMoveSchedulesTheFailureAndACompletionWithinTheGraceWins) {
    const RaceCase& c = GetParam();
    GameFixture game;
    StartShell(game, BudgetOf(1), /*withBoot=*/true, /*storedLevel=*/5);
    GameController& gc = Controller();
    ASSERT_EQ(gc.movesCount, 1);
    game.analytics->Clear();

    gc.DecrementMoves();  // the one move of the budget
    EXPECT_EQ(TextOf(gc.movesText), "0");
    ScreenFrames seen;
    const int frames = kFailFrames + 120;
    for (int f = 0; f <= frames; ++f) {
        if (f == c.completeAtFrame) CurrentLevel()->CheckForLevelComplete();
        Note(seen, f);
        if (f < frames) game.Step();
    }
    EXPECT_EQ(seen.gameOver, c.expectGameOverFrame);
    EXPECT_EQ(seen.levelComplete >= 0, c.expectLevelComplete);
    EXPECT_EQ(gc.alreadyFailed, c.expectFailReports > 0);
    const auto fails = CustomEvents(game, "level_fail");
    ASSERT_EQ(int(fails.size()), c.expectFailReports);
    EXPECT_EQ(ProgressionCount(game, ProgressionStatus::Failed), c.expectFailReports);
    if (c.expectFailReports > 0) {
        // The move came one frame after the load: the failure is reported 2.1 s after it, at 2.117 s.
        EXPECT_EQ(fails[0].payload, "levelNum=5;TimeInApp=2;") << "the stored 0-based level index";
        const auto finished = game.analytics->Of(AnalyticsCallKind::GameFinished);
        ASSERT_FALSE(finished.empty());
        EXPECT_FALSE(finished[0].completed);
        EXPECT_FLOAT_EQ(finished[0].score, 5.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BudgetOfOneRace,
    ::testing::Values(RaceCase{"CompletedHalfASecondLater", 30, -1, 0, true},
                      RaceCase{"CompletedInTheLastFrameOfTheGrace", kFailFrames - 1, -1, 0, true},
                      RaceCase{"NeverCompleted", -1, kFailFrames, 1, false},
                      // A level that has failed can still be completed: its screen follows the game over.
                      RaceCase{"CompletedAfterTheFailure", kFailFrames + 30, kFailFrames, 1, true}),
    [](const ::testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.name); });

// The shipped first level with a budget of one: the one tap turns the corner into its slot and the
// piece drops into the counter within the 2.1 s grace, so the scheduled failure finds the level done.
TEST(BudgetOfOneRace, RealTapThatSolvesTheLevelBeatsTheScheduledFailure) {
    GameFixture game;
    std::string text;
    {
        std::ifstream in(std::string(TETHER_ASSETS_DIR) + "/levels/level_01.json");
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    const std::string budget = "\"Moves\": 2";
    const size_t at = text.find(budget);
    ASSERT_NE(at, std::string::npos) << "level_01 keeps its budget under \"Moves\"";
    text.replace(at, budget.size(), "\"Moves\": 1");
    game.AddFile("levels/level_01.json", text);
    game.Load("Main");
    game.Step();
    GameController& gc = Controller();
    ASSERT_EQ(gc.movesCount, 1);

    game.TapGround(0, 0);  // the corner's pivot
    ScreenFrames seen;
    int movedAt = -1, completedAt = -1;
    for (int f = 0; f < 6 * 60; ++f) {
        game.Step();
        if (movedAt < 0 && gc.movesCount == 0) movedAt = f;
        if (completedAt < 0 && gc.alreadyLevelComplete) completedAt = f;
        Note(seen, f);
    }
    ASSERT_GE(movedAt, 0) << "the tap turned the shape";
    ASSERT_GE(completedAt, 0) << "the piece reached the counter";
    EXPECT_LT(completedAt - movedAt, kFailFrames) << "the completion came within the grace";
    EXPECT_EQ(seen.gameOver, -1);
    EXPECT_GE(seen.levelComplete, 0);
    EXPECT_FALSE(gc.alreadyFailed);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), 1);
}

// ---- failure calls ----

TEST(FailureCalls, TwoDecrementsAtOrBelowZeroScheduleTwoFailuresAndOnlyTheFirstActs) {
    GameFixture game;
    StartShell(game, BudgetOf(1), /*withBoot=*/true);
    GameController& gc = Controller();
    World& world = game.world();

    const size_t before = world.pendingInvokeCount();
    gc.DecrementMoves();
    EXPECT_EQ(world.pendingInvokeCount(), before + 1);
    game.Step(30);
    gc.DecrementMoves();
    EXPECT_EQ(gc.movesCount, -1);
    EXPECT_EQ(TextOf(gc.movesText), "0");
    EXPECT_EQ(world.pendingInvokeCount(), before + 2) << "each decrement at or below 0 schedules one more";

    game.Step(kFailFrames - 30 - 1);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::Game);
    game.Step();
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::GameOver) << "2.1 s after the first decrement";
    EXPECT_EQ(world.pendingInvokeCount(), before + 1);
    game.Step(40);  // past the second one's due time
    EXPECT_EQ(world.pendingInvokeCount(), before);
    EXPECT_EQ(CustomEvents(game, "level_fail").size(), 1u) << "the second SetLevelFail does nothing";
    EXPECT_EQ(ProgressionCount(game, ProgressionStatus::Failed), 1);
}

struct FailDelayCase {
    const char* name;
    int movesBefore;
    bool decrement;  // DecrementMoves, else checkFail
    int expectGameOverFrame;
};

void PrintTo(const FailDelayCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureDelay : public ::testing::TestWithParam<FailDelayCase> {};

TEST_P(FailureDelay, GameOverShowsAfterTheDelayOfTheCallThatScheduledIt) {
    const FailDelayCase& c = GetParam();
    GameFixture game;
    // A level's budget is at least 1 move; fewer are left once moves have been spent.
    StartShell(game, BudgetOf(std::max(1, c.movesBefore)));
    GameController& gc = Controller();
    gc.movesCount = c.movesBefore;
    if (c.decrement) {
        gc.DecrementMoves();
    } else {
        gc.checkFail();
    }
    ScreenFrames seen;
    for (int f = 0; f <= 4 * 60; ++f) {
        Note(seen, f);
        game.Step();
    }
    EXPECT_EQ(seen.gameOver, c.expectGameOverFrame);
    EXPECT_EQ(gc.alreadyFailed, c.expectGameOverFrame >= 0);
    // Tap input ends with the failure.
    InputManager* input = InputManager::INSTANCE.Get();
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->enabled(), c.expectGameOverFrame < 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, FailureDelay,
                         ::testing::Values(FailDelayCase{"LastMoveFailsAfterTheGrace", 1, true, kFailFrames},
                                           FailDelayCase{"MoveWithMovesLeftSchedulesNothing", 2, true, -1},
                                           FailDelayCase{"CheckWithNoMovesFailsAfterATenth", 0, false, 6},
                                           FailDelayCase{"CheckWithMovesLeftDoesNothing", 1, false, -1}),
                         [](const ::testing::TestParamInfo<FailDelayCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- completion ----

TEST(Completion, RaisedTwiceRunsOneSequenceWithOneGeneralSoundAndOnePulse) {
    GameFixture game;
    StartShell(game, BudgetOf(5, 1), /*withBoot=*/true, /*storedLevel=*/2);
    Level* level = CurrentLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(level->colorBasesAmount, 1);
    level->CheckForLevelComplete();
    game.Step(10);
    level->CheckForLevelComplete();  // a second piece: onLevelComplete again
    game.StepSeconds(3);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    EXPECT_EQ(game.Plays("general_7_level_complete"), 1);
    EXPECT_EQ(game.Pulses(HapticPulse::Success), 1);
    EXPECT_EQ(CustomEvents(game, "level_complete").size(), 1u);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), 3) << "one increase";
    EXPECT_EQ(UiFlowKit::Coins(), 50) << "one grant";
    // The sounds manager restarts its own level-complete source at each raise; it subscribed when it
    // was created, before the controller, so its sound starts first.
    EXPECT_EQ(game.Plays("level_complete"), 2);
    std::vector<std::string> order;
    for (const PlayRecord& r : game.audio().recording())
        if (r.clipName == "level_complete" || r.clipName == "general_7_level_complete")
            order.push_back(r.clipName);
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[0], "level_complete");
    EXPECT_EQ(order[1], "general_7_level_complete");
}

// The reward is seen: the panel shows it and the purse counts up to it over a moment, instead of jumping
// behind the overlay.
TEST(Completion, TheScreenShowsTheRewardAndThePurseCountsUpToIt) {
    GameFixture game;
    ASSERT_TRUE(game.store().SetInt(UiFlowKit::kCoinsKey, 120).ok());
    StartShell(game, BudgetOf(5, 0), /*withBoot=*/true);
    UiFlowKit* kit = UiFlowKit::Instance();
    ASSERT_EQ(kit->shownCoins(), 120);
    CurrentLevel()->CheckForLevelComplete();
    game.Step(kScreenFrames - 1);
    EXPECT_EQ(kit->shownCoins(), 120);
    EXPECT_FALSE(kit->rewardLabel()->gameObject().activeInHierarchy());
    game.Step();
    ASSERT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    EXPECT_EQ(kit->shownReward(), GameController::kLevelReward);
    EXPECT_TRUE(kit->rewardLabel()->gameObject().activeInHierarchy());
    EXPECT_EQ(kit->rewardLabel()->text(), "+50");
    std::vector<int> counts;
    for (int f = 0; f < int(UiFlowKit::kCountUpSeconds * 60) + 2; ++f) {
        game.Step();
        counts.push_back(kit->shownCoins());
    }
    EXPECT_EQ(counts.back(), 170);
    EXPECT_EQ(TextOf(Ref<Text>(kit->coinsLabel())), "170");
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    const auto between =
        std::count_if(counts.begin(), counts.end(), [](int c) { return c > 120 && c < 170; });
    EXPECT_GE(between, 20) << "a count-up, not a jump";
}

// A quit or a kill at any moment after the win keeps the next index and the coins: both are in the file
// from the frame of the win. The file is read as the next run would find it: through a second
// connection, and from a copy of the folder taken when the store reports the commit (where the web build
// copies it to the browser's storage, the store still open).
TEST(Completion, TheWinIsOnDiskBeforeTheCelebrationStarts) {
    tether::test::TempFolder temp{"tether_win_on_disk"};
    ASSERT_FALSE(temp.path.empty());
    const std::string folder = temp.path + "/save";
    const std::string copy = temp.path + "/copy";
    int commits = 0;  // outlives the store that counts into it
    {
        GameFixture game(folder);
        StartShell(game, BudgetOf(5, 3), /*withBoot=*/true, /*storedLevel=*/2);
        game.store().SetOnCommitted([&] {
            ++commits;
            tether::test::CopyStoreFolder(folder, copy);
        });
        CurrentLevel()->CheckForLevelComplete();
        EXPECT_EQ(commits, 1) << "the index and the coins go in as one write";
        SaveStore copied = SaveStore::Open(copy);
        EXPECT_EQ(copied.origin(), SaveStoreOrigin::Existing);
        EXPECT_EQ(copied.GetInt("LEVEL", -1), 3);
        EXPECT_EQ(copied.GetInt(UiFlowKit::kCoinsKey, -1), 50);
#if !defined(__EMSCRIPTEN__)
        // The web build's store holds its file exclusively (one connection per page): no second one.
        SaveStore disk = SaveStore::Open(folder);
        EXPECT_EQ(disk.GetInt("LEVEL", -1), 3);
        EXPECT_EQ(disk.GetInt(UiFlowKit::kCoinsKey, -1), 50);
#endif
    }
}

class CompletionTimings : public ::testing::TestWithParam<int> {};

// Frame by frame from the completing piece: the level index and the coins are saved at once; confetti i
// plays at 0.5 i s; the report comes at 0.5 k s; the screen, the reward on it and the stop-and-complete
// of every tween at 0.5 k + 1 s.
TEST_P(CompletionTimings, ConfettiHalfASecondApartThenReportThenScreenOneSecondLater) {
    const int k = GetParam();
    GameFixture game;
    StartShell(game, BudgetOf(5, k), /*withBoot=*/true, /*storedLevel=*/4);
    GameController& gc = Controller();
    GameObject* confetti = gc.confettisParent.Get();
    ASSERT_NE(confetti, nullptr);
    ASSERT_EQ(int(confetti->transform().childCount()), k);
    std::vector<ParticleEffect*> bursts;
    for (int i = 0; i < k; ++i)
        bursts.push_back(
            confetti->transform().GetChild(size_t(i))->gameObject().GetComponent<ParticleEffect>());

    // A long tween on a scene object: the sequence's last step stops it and completes it.
    GameObject* mover = game.world().CreateObject("Mover");
    int tweenCompletions = 0;
    TweenSystem::Of(game.world())
        .Move(mover->transform(), Vec3(10, 0, 0), TweenSettings(100.0f))
        .OnComplete([&] { ++tweenCompletions; });
    game.Step();
    game.analytics->Clear();

    CurrentLevel()->CheckForLevelComplete();
    EXPECT_FALSE(gc.canRetry) << "from the sequence's first step";
    const int reportFrame = kConfettiFrames * k;
    const int screenFrame = reportFrame + kScreenFrames;
    for (int f = 0; f <= screenFrame + 5; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f) + " after the completion");
        for (int i = 0; i < k; ++i)
            EXPECT_EQ(bursts[size_t(i)]->IsPlaying(), f >= kConfettiFrames * i) << "confetti " << i;
        const bool reported = f >= reportFrame;
        EXPECT_EQ(CustomEvents(game, "level_complete").size(), reported ? 1u : 0u);
        // The next index and the reward are saved together when the level is won, not when the
        // screen shows: a quit during the celebration keeps both.
        EXPECT_EQ(game.store().GetInt("LEVEL", -1), 5);
        EXPECT_EQ(game.store().GetInt(UiFlowKit::kCoinsKey, -1), 50);
        EXPECT_EQ(UiFlowKit::Coins(), 50);
        const bool shown = f >= screenFrame;
        EXPECT_EQ(KitScreen() == UiFlowKit::Screen::LevelComplete, shown);
        if (!shown) {
            EXPECT_EQ(UiFlowKit::Instance()->shownCoins(), 0) << "the purse waits for the screen";
        }
        EXPECT_EQ(tweenCompletions, shown ? 1 : 0);
        EXPECT_EQ(mover->transform().position().x == 10.0f, shown);
        if (HasFailure()) break;
        game.Step();
    }
    const auto reports = CustomEvents(game, "level_complete");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].payload.rfind("levelNum=4;", 0), 0u) << "the index of the level just completed";
    EXPECT_EQ(UiFlowKit::Instance()->shownStars(), 3);
}

INSTANTIATE_TEST_SUITE_P(ConfettiChildren, CompletionTimings, ::testing::Values(0, 1, 3),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Children";
                         });

TEST(Completion, WithoutTheBootObjectGoesUnreportedAndSwitchesTheTapInputOff) {
    GameFixture game;
    StartShell(game, BudgetOf(5, 3));
    CurrentLevel()->CheckForLevelComplete();
    InputManager* input = InputManager::INSTANCE.Get();
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->enabled());
    game.StepSeconds(2.5);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), 1);
    EXPECT_TRUE(game.analytics->calls.empty()) << "no boot object, no reports";
}

// ---- retry ----

TEST(Retry, RefusedFromTheFirstStepOfTheCompletionSequenceOn) {
    GameFixture game;
    StartShell(game, BudgetOf(5, 1));
    GameController& gc = Controller();
    Ref<GameController> first(&gc);
    ASSERT_TRUE(gc.canRetry);
    CurrentLevel()->CheckForLevelComplete();
    for (double wait : {0.0, 0.5, 1.0, 2.0}) {  // during the confetti, before and after the screen
        game.StepSeconds(wait);
        gc.Retry();
        EXPECT_FALSE(game.world().sceneLoadPending()) << wait << " s into the sequence";
        game.Step();
        EXPECT_EQ(first.Get(), &gc) << "the scene was not reloaded";
    }
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
}

TEST(Retry, AfterAFailureReloadsTheSceneAndKeepsTheBootObject) {
    GameFixture game;
    StartShell(game, BudgetOf(1), /*withBoot=*/true, /*storedLevel=*/3);
    Ref<GameController> first = GameController::Instance;
    Ref<loader> bridge = loader::INSTANCE;
    ASSERT_TRUE(bridge);
    Controller().DecrementMoves();
    game.StepSeconds(2.2);
    ASSERT_EQ(KitScreen(), UiFlowKit::Screen::GameOver);

    // Retry stops every tween and completes it before the reload.
    GameObject* mover = game.world().CreateObject("Mover");
    int completions = 0;
    TweenSystem::Of(game.world())
        .Move(mover->transform(), Vec3(4, 0, 0), TweenSettings(50.0f))
        .OnComplete([&] { ++completions; });
    game.Step();
    game.analytics->Clear();
    Controller().Retry();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(game.world().sceneLoadPending());
    game.Step();  // the reload
    EXPECT_FALSE(first) << "a fresh controller";
    EXPECT_EQ(game.world().currentSceneName(), kShellScene);
    EXPECT_EQ(loader::INSTANCE.Get(), bridge.Get()) << "the boot object survives";
    game.Step();
    ASSERT_NE(GameController::Instance.Get(), nullptr);
    EXPECT_FALSE(Controller().alreadyFailed);
    EXPECT_EQ(Controller().movesCount, 1);
    const auto started = CustomEvents(game, "level_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].payload, "levelNum=3;TimeInApp=0;") << "a failed level is played again";
}

TEST(Retry, TheGameOverScreensRetryButtonIsTheControllersRetry) {
    GameFixture game;
    StartShell(game, BudgetOf(1));
    Ref<GameController> first = GameController::Instance;
    Controller().DecrementMoves();
    game.StepSeconds(2.2);
    ASSERT_EQ(KitScreen(), UiFlowKit::Screen::GameOver);
    UiFlowKit::Instance()->retryButton()->Click();
    game.Step();
    EXPECT_FALSE(first) << "the scene was reloaded";
    ASSERT_NE(GameController::Instance.Get(), nullptr);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::Game);
}

// ---- labels ----

TEST(Labels, MovesLabelClampsToZeroAndNineHundredNinetyNine) {
    struct Case {
        int moves;
        const char* label;
    };
    // Level data holds budgets of 1 or more (the loader refuses less); the count itself goes below 1
    // as the last moves are spent, and the label shows 0 then.
    const std::vector<Case> levelBudgets = {{1, "1"}, {7, "7"}, {999, "999"}, {1000, "999"}};
    const std::vector<Case> spent = {{0, "0"}, {-3, "0"}};
    ShellSetup setup;
    setup.levels.clear();
    for (const Case& c : levelBudgets) setup.levels.push_back(LevelSetup{.moves = c.moves});
    GameFixture game;
    AddShellFiles(game, setup);
    for (size_t i = 0; i < levelBudgets.size(); ++i) {
        ASSERT_TRUE(game.store().SetInt("LEVEL", int(i)).ok());
        game.Load(kShellScene);
        game.Step();  // the level starts and sets the budget
        EXPECT_EQ(Controller().movesCount, levelBudgets[i].moves);
        EXPECT_EQ(TextOf(Controller().movesText), levelBudgets[i].label)
            << "budget " << levelBudgets[i].moves;
    }
    for (const Case& c : spent) {
        Controller().movesCount = c.moves;
        Controller().UpdateMovesUI();
        EXPECT_EQ(TextOf(Controller().movesText), c.label) << "count " << c.moves;
    }
}

struct LevelLabelCase {
    const char* name;
    bool kitBeforeController;
    int storedLevel;
    const char* label;
};

void PrintTo(const LevelLabelCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelLabel : public ::testing::TestWithParam<LevelLabelCase> {};

// The kit shows its game screen when it starts; the controller subscribes when it starts. Either order
// of the two leaves the label written, and every later game screen rewrites it.
TEST_P(LevelLabel, WrittenWhicheverStartsFirstAndOnEveryGameScreen) {
    const LevelLabelCase& c = GetParam();
    ShellSetup setup;
    setup.kitBeforeController = c.kitBeforeController;
    GameFixture game;
    StartShell(game, setup, false, c.storedLevel);
    EXPECT_EQ(TextOf(Controller().levelText), c.label);
    Manager().AdvanceLevel();
    UiFlowKit::Instance()->ShowGameScreen();
    EXPECT_EQ(TextOf(Controller().levelText), "Level " + std::to_string(c.storedLevel + 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, LevelLabel,
                         ::testing::Values(LevelLabelCase{"KitFirstStoredZero", true, 0, "Level 1"},
                                           LevelLabelCase{"ControllerFirstStoredZero", false, 0, "Level 1"},
                                           LevelLabelCase{"KitFirstStoredFortyOne", true, 41, "Level 42"}),
                         [](const ::testing::TestParamInfo<LevelLabelCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the in-place next level ----

ShellSetup TwoLevels() {
    ShellSetup s;
    s.levels = {LevelSetup{.name = "First", .moves = 1}, LevelSetup{.name = "Second", .moves = 2}};
    return s;
}

TEST(NextLevelInPlace, ClearsTheLatchesAndTheFailureStillPendingSoTheNextLevelCanComplete) {
    GameFixture game;
    StartShell(game, TwoLevels(), /*withBoot=*/true);
    GameController& gc = Controller();
    gc.DecrementMoves();  // schedules the failure 2.1 s on
    game.StepSeconds(0.5);
    CurrentLevel()->CheckForLevelComplete();
    game.StepSeconds(1.1);
    ASSERT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    ASSERT_EQ(game.store().GetInt("LEVEL", -1), 1);

    UiFlowKit::OnNextLevel.Raise();  // about 1.6 s after the move
    EXPECT_FALSE(gc.alreadyLevelComplete);
    EXPECT_TRUE(gc.canRetry);
    game.Step(2);
    ASSERT_NE(CurrentLevel(), nullptr);
    EXPECT_EQ(CurrentLevel()->gameObject().name(), "Second");
    EXPECT_EQ(Manager().transform().childCount(), 1u);
    EXPECT_EQ(gc.movesCount, 2);
    game.StepSeconds(2.0);  // well past the first level's failure call
    EXPECT_FALSE(gc.alreadyFailed) << "the first level's pending failure must not fail the second";
    EXPECT_TRUE(CustomEvents(game, "level_fail").empty());
    EXPECT_TRUE(InputManager::INSTANCE.Get()->enabled());

    CurrentLevel()->CheckForLevelComplete();
    game.StepSeconds(1.1);
    const auto completes = CustomEvents(game, "level_complete");
    ASSERT_EQ(completes.size(), 2u);
    EXPECT_EQ(completes[1].payload.rfind("levelNum=1;", 0), 0u);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), 2);
    EXPECT_EQ(UiFlowKit::Coins(), 100);
    EXPECT_EQ(game.Pulses(HapticPulse::Success), 2);
}

TEST(NextLevelInPlace, AfterAFailureTheNextLevelCanFailAgain) {
    GameFixture game;
    StartShell(game, TwoLevels(), /*withBoot=*/true);
    GameController& gc = Controller();
    gc.DecrementMoves();
    game.StepSeconds(2.2);
    ASSERT_TRUE(gc.alreadyFailed);
    ASSERT_EQ(CustomEvents(game, "level_fail").size(), 1u);

    UiFlowKit::OnNextLevel.Raise();
    game.Step(2);
    EXPECT_FALSE(gc.alreadyFailed);
    EXPECT_EQ(CurrentLevel()->gameObject().name(), "First") << "a failed level does not advance";
    EXPECT_EQ(gc.movesCount, 1);
    gc.DecrementMoves();
    game.Step(kFailFrames - 1);
    EXPECT_FALSE(gc.alreadyFailed);
    game.Step();
    EXPECT_TRUE(gc.alreadyFailed);
    EXPECT_EQ(CustomEvents(game, "level_fail").size(), 2u);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::GameOver);
}

}  // namespace

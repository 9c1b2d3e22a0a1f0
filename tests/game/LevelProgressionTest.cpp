// Level progression: which template is played, the level's start (budget, target, tutorial), the
// completion count, the in-place retry and the start report past the end of the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <string>
#include <vector>

#include "ShellScene.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/shapes/ShapeObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::shell;
using tether::testing::GameFixture;

namespace {

// `n` templates with roots named L0, L1, ...; each holds one shape and a budget of 3.
ShellSetup Templates(int n) {
    ShellSetup s;
    // Any levels the setup starts out with must go, so that list position i is the template named
    // Li.
    s.levels.clear();
    for (int i = 0; i < n; ++i) s.levels.push_back(LevelSetup{.name = "L" + std::to_string(i), .moves = 3});
    return s;
}

// Gives a placeholder when nothing is built, so a comparison fails with a readable name instead of
// reading a child that isn't there.
std::string BuiltLevelName() {
    Transform& t = Manager().transform();
    return t.childCount() > 0 ? t.GetChild(0)->gameObject().name() : std::string("<none>");
}

// The Level of the manager's first child, which must be the one curLevel names.
Level* BuiltLevel() {
    // Looks in the object tree and not at curLevel, so comparing the result with CurrentLevel()
    // shows a reference left on a level that has been replaced.
    Transform& t = Manager().transform();
    return t.childCount() > 0 ? t.GetChild(0)->gameObject().GetComponent<Level>() : nullptr;
}

// Spawns in place and runs the frame that builds the level and the one in which it starts.
void SpawnInPlace(GameFixture& game) {
    Manager().SpawnLevel();
    game.Step(2);
}

// ---- template choice ----

// A fresh install plays the templates in order, each through its completion and the kit's next-level
// button (a scene reload), and goes on at random from the seventh template once the list is done.
TEST(TemplateChoice, PlaysTheTemplatesInOrderThenDrawsFromTheSeventhOn) {
    GameFixture game;
    StartShell(game, Templates(10));
    // While the stored level is below the template count, the stored value, LEVEL and the template
    // index are all the same number. They part only in the second loop.
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("stored level " + std::to_string(i));
        ASSERT_EQ(game.store().GetInt("LEVEL", -1), i);
        EXPECT_EQ(LevelManager::LEVEL, i);
        EXPECT_EQ(Manager().lastLevelIndex, i);
        EXPECT_EQ(BuiltLevelName(), "L" + std::to_string(i));
        ASSERT_NE(CurrentLevel(), nullptr);
        // One call wins the level, because each template holds a single shape and so has a target
        // of 1.
        CurrentLevel()->CheckForLevelComplete();
        // The completion screen is up by the end of this wait, and its button can be clicked only
        // then.
        game.StepSeconds(1.1);
        ASSERT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
        UiFlowKit::Instance()->nextButton()->Click();
        game.Step(2);  // the reload, then the level's first frame
    }
    std::set<int> drawn;
    for (int i = 0; i < 40; ++i) {
        // The stored level keeps climbing by one for each win, from 10 to 49, while the template
        // index stays within the list.
        ASSERT_EQ(game.store().GetInt("LEVEL", -1), 10 + i);
        drawn.insert(Manager().lastLevelIndex);
        EXPECT_EQ(BuiltLevelName(), "L" + std::to_string(Manager().lastLevelIndex));
        CurrentLevel()->CheckForLevelComplete();
        game.StepSeconds(1.1);
        UiFlowKit::Instance()->nextButton()->Click();
        game.Step(2);
    }
    // With ten templates the draw covers indices 6 to 9. Forty draws make it very unlikely that an
    // even draw misses one of the four.
    EXPECT_EQ(drawn, (std::set<int>{6, 7, 8, 9}));
}

struct DrawCase {
    const char* name;
    int templates;
    // At or above the template count in every case, so that the very first level is already a
    // draw.
    int storedLevel;
    int first, last;  // the templates a spawn may draw, inclusive
};

// GoogleTest finds this overload through the type's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const DrawCase& c, std::ostream* os) {
    *os << c.name;
}

class PastTheEnd : public ::testing::TestWithParam<DrawCase> {};

TEST_P(PastTheEnd, EachSpawnDrawsAnyTemplateOfTheRangeAndLeavesTheIndexAlone) {
    const DrawCase& c = GetParam();
    GameFixture game;
    // Seeded before the shell starts, because the start itself makes the first draw. A fixed seed
    // gives the same 60 draws on each run.
    game.world().random().Seed(20240611);
    StartShell(game, Templates(c.templates), false, c.storedLevel);
    std::set<int> drawn;
    for (int i = 0; i < 60; ++i) {
        const int index = Manager().lastLevelIndex;
        drawn.insert(index);
        EXPECT_GE(index, c.first);
        EXPECT_LE(index, c.last);
        EXPECT_EQ(BuiltLevelName(), "L" + std::to_string(index));
        EXPECT_EQ(Manager().transform().childCount(), 1u) << "the level before is gone";
        EXPECT_EQ(CurrentLevel(), BuiltLevel());
        // Spawning at the end of the pass means that the first pass checks the level made by the
        // start, and the level from the last spawn is not looked at.
        SpawnInPlace(game);
    }
    // The bounds were checked on each pass, so the right number of distinct values means that
    // every one was drawn: for 6 to 9 that is 9 - 6 + 1 = 4.
    EXPECT_EQ(int(drawn.size()), c.last - c.first + 1) << "every template of the range comes up";
    // Spawning again is not winning: after all these spawns both LEVEL and the stored value are as
    // they were at the start.
    EXPECT_EQ(LevelManager::LEVEL, c.storedLevel);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), c.storedLevel);
}

// With seven templates only index 6 is in range, so the same one comes each time. Three are too
// few to start at the seventh, so the range is 0 to 2. The last argument turns each name into part
// of the test's name, so names must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, PastTheEnd,
    ::testing::Values(DrawCase{"TenTemplatesAtTen", 10, 10, 6, 9},
                      DrawCase{"TenTemplatesAtFiftySeven", 10, 57, 6, 9},
                      DrawCase{"SevenTemplatesAlwaysTheSeventh", 7, 7, 6, 6},
                      // A shorter list draws from all of it, so that a template is always there.
                      DrawCase{"ThreeTemplatesDrawFromAll", 3, 5, 0, 2}, DrawCase{"OneTemplate", 1, 4, 0, 0}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

// Builds a whole new game on each call, so two calls differ in nothing but the seed. Stored level
// 30 is past the ten templates, which makes every entry in the result a random draw.
std::vector<int> Draws(uint32_t seed) {
    GameFixture game;
    game.world().random().Seed(seed);
    StartShell(game, Templates(10), false, 30);
    std::vector<int> out;
    for (int i = 0; i < 24; ++i) {
        out.push_back(Manager().lastLevelIndex);
        SpawnInPlace(game);
    }
    return out;
}

TEST(TemplateChoice, DrawsComeFromTheWorldsRandomSource) {
    EXPECT_EQ(Draws(7), Draws(7)) << "a seeded run repeats";
    // The whole sequences are compared, so a single differing draw among the 24 is enough.
    EXPECT_NE(Draws(7), Draws(8));
}

// ---- stored values from elsewhere ----

struct StoredCase {
    const char* name;
    int stored;
    // -1 stands for a template drawn at random, where no single index can be expected. The test
    // then asks only for index 6 or higher.
    int played;    // the template built
    int level;     // LEVEL while it plays
    int afterWin;  // LEVEL stored once it is won
    bool logged;   // one line about the stored value
};

void PrintTo(const StoredCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredIndex : public ::testing::TestWithParam<StoredCase> {};

// A hand-edited or foreign save must never crash the game: below 0 plays level 0, and the largest index
// stays where it is when won instead of wrapping round to a negative one.
TEST_P(StoredIndex, PlaysAValidLevelAndSavesAValidIndexWhenWon) {
    const StoredCase& c = GetParam();
    GameFixture game;
    // The bad value is in the store before the game boots, as it would be with a save from
    // elsewhere.
    StartShell(game, Templates(10), /*withBoot=*/true, c.stored);
    EXPECT_EQ(LevelManager::LEVEL, c.level);
    if (c.played >= 0) {
        EXPECT_EQ(Manager().lastLevelIndex, c.played);
    } else {
        EXPECT_GE(Manager().lastLevelIndex, 6);
    }
    EXPECT_EQ(BuiltLevelName(), "L" + std::to_string(Manager().lastLevelIndex));
    // Looks for the message both ways: it must be there for a negative value and must not be there
    // for a valid one, including 0 itself.
    EXPECT_EQ(game.log.Contains("below 0; playing level 0") ? 1 : 0, c.logged ? 1 : 0);
    ASSERT_NE(CurrentLevel(), nullptr);
    CurrentLevel()->CheckForLevelComplete();
    game.StepSeconds(1.1);
    // The win is stored by now, before the button is clicked. A level corrected from -1 counts on
    // from the 0 that was played, so 1 is stored, not 0.
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), c.afterWin);
    ASSERT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    UiFlowKit::Instance()->nextButton()->Click();
    game.Step(2);
    // After the reload LEVEL comes from the store again, so this shows that the saved value can
    // itself be played.
    EXPECT_EQ(LevelManager::LEVEL, c.afterWin);
    ASSERT_NE(CurrentLevel(), nullptr) << "the next start builds a level";
}

// The two large cases sit on either side of the limit: INT32_MAX - 1 still moves up by one when
// won, while INT32_MAX has nowhere to go and is stored again unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoredIndex,
    ::testing::Values(StoredCase{"MinusOne", -1, 0, 0, 1, true},
                      StoredCase{"Lowest", INT32_MIN, 0, 0, 1, true}, StoredCase{"Zero", 0, 0, 0, 1, false},
                      StoredCase{"Largest", INT32_MAX, -1, INT32_MAX, INT32_MAX, false},
                      StoredCase{"OneBelowTheLargest", INT32_MAX - 1, -1, INT32_MAX - 1, INT32_MAX, false}),
    [](const ::testing::TestParamInfo<StoredCase>& info) { return std::string(info.param.name); });

// ---- the start report ----

TEST(StartReport, PastTheEndCarriesTheStoredIndexNotTheTemplateIndex) {
    GameFixture game;
    StartShell(game, Templates(10), /*withBoot=*/true, /*storedLevel=*/12);
    // The template index lies between 6 and 9 here and the stored level is 12, so a report that
    // used the wrong one would show in each check below.
    ASSERT_GE(Manager().lastLevelIndex, 6);
    const auto started = CustomEvents(game, "level_started");
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].payload, "levelNum=12;TimeInApp=0;");
    const auto publisher = game.analytics->Of(AnalyticsCallKind::GameStarted);
    ASSERT_EQ(publisher.size(), 1u);
    EXPECT_EQ(publisher[0].levelName, "12");
    const auto progression = game.analytics->Of(AnalyticsCallKind::ProgressionEvent);
    ASSERT_EQ(progression.size(), 1u);
    EXPECT_EQ(progression[0].status, ProgressionStatus::Started);
    EXPECT_EQ(progression[0].environment, "Levels");
    // The stage pads the level to three digits, so 12 becomes level_012, while the other two
    // reports carry the plain number.
    EXPECT_EQ(progression[0].stage, "level_012");
}

// ---- the in-place retry ----

TEST(RetrySequence, RebuildsTheSameTemplatePastTheEndAndKeepsCurLevelOnTheRebuiltLevel) {
    GameFixture game;
    game.world().random().Seed(3);
    StartShell(game, Templates(10), /*withBoot=*/true, /*storedLevel=*/12);
    int spawned = 0;
    // Subscribed after the start, so the first level's own spawn is not in the count and 0 below
    // speaks for the retries alone.
    LevelManager::OnLevelSpawned.Subscribe(&Manager(), [&] { ++spawned; });
    const int index = Manager().lastLevelIndex;
    const std::string name = BuiltLevelName();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE("retry " + std::to_string(i));
        // Takes the budget from 3 to 2, so that finding 3 after the retry proves it was set anew
        // and not merely left alone.
        Controller().DecrementMoves();
        // A Ref does not keep its level alive: it turns false once the level is destroyed, which
        // makes it fit to hold across the retry where a raw pointer would dangle.
        Ref<Level> before = Manager().curLevel;
        Manager().Retry();
        // Two frames, as with a spawn: one to build the level and one for it to start and set its
        // budget.
        game.Step(2);
        EXPECT_FALSE(before) << "the level before is destroyed";
        EXPECT_EQ(Manager().lastLevelIndex, index);
        EXPECT_EQ(BuiltLevelName(), name);
        EXPECT_EQ(Manager().transform().childCount(), 1u);
        ASSERT_NE(CurrentLevel(), nullptr) << "curLevel names the rebuilt level";
        EXPECT_EQ(CurrentLevel(), BuiltLevel());
        EXPECT_EQ(Controller().movesCount, 3) << "the rebuilt level sets its budget";
    }
    EXPECT_EQ(spawned, 0) << "a retry raises no spawn event";
    EXPECT_EQ(CustomEvents(game, "level_started").size(), 1u) << "and makes no start report";

    // A spawn draws again.
    std::set<int> drawn;
    for (int i = 0; i < 12; ++i) {
        SpawnInPlace(game);
        drawn.insert(Manager().lastLevelIndex);
    }
    // The retries kept one template through eight rebuilds, so more than one here shows that
    // spawning does draw anew.
    EXPECT_GT(drawn.size(), 1u);
    EXPECT_EQ(spawned, 12);
    const auto started = CustomEvents(game, "level_started");
    // One report from the start and one from each of the 12 spawns. The eight retries added none.
    EXPECT_EQ(started.size(), 13u);
    // Only the beginning is compared, because the time in the app that follows is no longer 0.
    EXPECT_EQ(started.back().payload.rfind("levelNum=12;", 0), 0u);

    // The score counters count against curLevel: a level rebuilt by a retry completes.
    Manager().Retry();
    game.Step(2);
    ASSERT_NE(CurrentLevel(), nullptr);
    // The rebuilt level has one shape, so one count reaches its target. A count kept on the
    // destroyed level would leave the controller without its completion.
    CurrentLevel()->CheckForLevelComplete();
    EXPECT_TRUE(Controller().alreadyLevelComplete);
}

TEST(DestroyCurrentLevel, DetachesAndDestroysOnlyTheFirstChild) {
    GameFixture game;
    StartShell(game, Templates(1));
    Ref<Level> level = Manager().curLevel;
    // Added after the level, so it is the second child and moves up to first place once the level
    // is detached.
    GameObject* extra = game.world().CreateObject("Extra", &Manager().transform());
    Ref<GameObject> extraRef(extra);
    ASSERT_EQ(Manager().transform().childCount(), 2u);
    Manager().DestroyCurrentLevel();
    // The detaching must not wait for the frame: a level spawned in the same frame has to become
    // the first child, which is where BuiltLevel looks.
    EXPECT_EQ(Manager().transform().childCount(), 1u) << "detached at once";
    EXPECT_EQ(BuiltLevelName(), "Extra");
    // The destruction itself is over by the end of this frame, and only then does the Ref to the
    // level turn false.
    game.Step();
    EXPECT_FALSE(level);
    EXPECT_TRUE(extraRef);
}

// ---- the level's start ----

struct StartCase {
    const char* name;
    LevelSetup level;
    int expectMoves;
    int expectTarget;
    bool expectTutorial;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class LevelStart : public ::testing::TestWithParam<StartCase> {};

TEST_P(LevelStart, SetsTheBudgetCountsTheActiveShapesAndShowsTheTutorial) {
    const StartCase& c = GetParam();
    ShellSetup setup;
    setup.levels = {c.level};
    GameFixture game;
    StartShell(game, setup);
    // Read after the start has run, since the budget and the target are set when the level starts
    // and not when it is built.
    Level* level = CurrentLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(Controller().movesCount, c.expectMoves);
    EXPECT_EQ(TextOf(Controller().movesText), std::to_string(c.expectMoves));
    EXPECT_EQ(level->colorBasesAmount, c.expectTarget);
    EXPECT_EQ(level->validColorBases, 0);
    // The overlay is found by its path even in the cases where it is switched off, so the null
    // check tells a missing object from a hidden one.
    GameObject* tutorial = game.world().Find("GameplayCanvas/Tutorial");
    ASSERT_NE(tutorial, nullptr);
    EXPECT_EQ(tutorial->activeInHierarchy(), c.expectTutorial);
}

// The target counts shapes that are active together with all their parents. In the nested case
// that is 1 + 2 = 3, and the two under the inactive group are left out although nothing is wrong
// with them. The tutorial case sets no shape count and gets the default of one.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelStart,
    ::testing::Values(
        // (A level needs something on its board: one shape, switched off, counts for nothing.)
        StartCase{"DefaultBudgetIsFifteen", LevelSetup{.activeShapes = 0, .inactiveShapes = 1}, 15, 0, false},
        StartCase{"InactiveShapeIsNotCounted", LevelSetup{.moves = 4, .activeShapes = 2, .inactiveShapes = 1},
                  4, 2, false},
        StartCase{"NestedShapesCountUnlessTheirParentIsInactive",
                  LevelSetup{.moves = 6, .activeShapes = 1, .shapesUnderInactiveGroup = 2, .nestedShapes = 2},
                  6, 3, false},
        StartCase{"TutorialLevelShowsItsOverlay", LevelSetup{.moves = 2, .tutorial = true}, 2, 1, true}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// ---- the completion count ----

struct CountCase {
    const char* name;
    LevelSetup level;
    // The list's length sets how many pieces are counted. It runs past the target on purpose, to
    // show what a surplus piece does.
    std::vector<int> raisesAfterPiece;  // onLevelComplete raises so far, after each counted piece
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class CompletionCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CompletionCount, RaisesFromTheTargetOnAndSwitchesOffTheGoalObject) {
    const CountCase& c = GetParam();
    ShellSetup setup;
    setup.levels = {c.level};
    GameFixture game;
    StartShell(game, setup);
    Level* level = CurrentLevel();
    ASSERT_NE(level, nullptr);
    int raises = 0;
    Level::onLevelComplete.Subscribe(&Manager(), [&] { ++raises; });
    std::vector<GameObject*> before;
    std::vector<Transform*> stack{&level->transform()};
    // Walks the level with a stack of its own and notes each object whose own flag is on, also
    // those under a switched-off parent. That is the state before any count, to be compared at the
    // end.
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        if (t->gameObject().activeSelf()) before.push_back(&t->gameObject());
        for (size_t i = 0; i < t->childCount(); ++i) stack.push_back(t->GetChild(i));
    }
    // Looked up before the first count and kept as a pointer, because completion switches the
    // object off. The path holds the level's name, as the built level is a child of the manager.
    GameObject* goal = game.world().Find("LevelManager/" + c.level.name + "/Goal");
    EXPECT_EQ(goal != nullptr, c.level.goal);

    for (size_t piece = 0; piece < c.raisesAfterPiece.size(); ++piece) {
        // Stands in for one finished piece. No shape is moved, so the result depends on the count
        // alone.
        level->CheckForLevelComplete();
        SCOPED_TRACE("after piece " + std::to_string(piece + 1));
        EXPECT_EQ(raises, c.raisesAfterPiece[piece]);
        if (goal) {
            // The goal stays on until the first raise and remains off through the later ones.
            EXPECT_EQ(goal->activeSelf(), raises == 0);
        }
    }
    // Nothing but the goal object is switched off.
    for (GameObject* o : before)
        if (o != goal) {
            EXPECT_TRUE(o->activeSelf()) << o->name();
        }
}

// With a target of 2 the counts 1, 2 and 3 give 0, 1 and 2 raises: the test is "at or above the
// target", so a third piece raises again. With a target of 0 the very first piece is already past
// it, which gives 1 and then 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompletionCount,
    ::testing::Values(
        CountCase{
            "TargetTwoWithGoal", LevelSetup{.activeShapes = 2, .inactiveShapes = 1, .goal = true}, {0, 1, 2}},
        CountCase{"TargetTwoWithoutGoal", LevelSetup{.activeShapes = 2, .inactiveShapes = 1}, {0, 1, 2}},
        CountCase{"NoActiveShapeCompletesAtTheFirstPiece",
                  LevelSetup{.activeShapes = 0, .inactiveShapes = 1, .goal = true},
                  {1, 2}}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// ---- the managers of the scene ----

TEST(SceneManagers, EnvironmentsAreSwitchedOffAndTheManagersRegisterWhenCreated) {
    GameFixture game;
    // The environments and tutorials are listed by object name. Overlay starts inactive, and Kept
    // is in neither list.
    game.AddFile("scenes/Managers.json", R"({"objects": [
 {"name": "Forest"}, {"name": "Desert"}, {"name": "Overlay", "active": false}, {"name": "Kept"},
 {"name": "EnvironmentManager", "components": [{"type": "EnvironmentManager", "environments": ["Forest", "Desert"]}]},
 {"name": "TutorialManager", "components": [{"type": "TutorialManager", "tutorials": ["Overlay"]}]}
]})");
    game.Load("Managers");
    // A switched-off root object is not found by its name, so null here means inactive. Kept,
    // which no manager lists, must still be found.
    EXPECT_EQ(game.world().Find("Forest"), nullptr);
    EXPECT_EQ(game.world().Find("Desert"), nullptr);
    EXPECT_NE(game.world().Find("Kept"), nullptr);
    // Checked straight after loading, with no Step call in between: other code may reach for the
    // managers before a frame has run.
    ASSERT_NE(EnvironmentManager::INSTANCE.Get(), nullptr);
    EXPECT_EQ(EnvironmentManager::INSTANCE.Get()->gameObject().name(), "EnvironmentManager");
    ASSERT_NE(TutorialManager::INSTANCE.Get(), nullptr);
    // The list still has its one entry, so an object that is inactive when the scene loads can be
    // resolved from its name.
    EXPECT_EQ(TutorialManager::INSTANCE.Get()->tutorials.size(), 1u);
}

}  // namespace

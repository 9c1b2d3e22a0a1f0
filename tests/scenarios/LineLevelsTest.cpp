// The shipped line and mixed levels as physical set-ups: what a level's doors and locks hold back stays
// put while they are shut, and falls into the counter (completing the level) once they are open.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "game/LineLevel.h"
#include "game/chains/GoalManager.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/LockMechanic.h"
#include "game/puzzle/ColorBase.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;
using tether::testing::StartOneLevel;

namespace {

std::vector<std::string> LineLevelNames() {
    std::vector<std::string> out;
    for (const auto& l : tether::testing::ReadLevelIndex("line_levels.txt")) out.push_back(l.name);
    return out;
}

// The line levels that a ball completes (in the others a piece drops when turned).
std::vector<std::string> BallLevelNames() {
    std::vector<std::string> out;
    for (const std::string& name : LineLevelNames())
        if (tether::testing::ReadSource("assets/levels/" + name + ".json").find("\"name\": \"Ball\"") !=
            std::string::npos)
            out.push_back(name);
    return out;
}

bool Completed() {
    return GameController::Instance && GameController::Instance->alreadyLevelComplete;
}

class LineLevelPhysics : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(LineLevelPhysics, ShutDoorsHoldTheBallAndOpenOnesLetItFall) {
    GameFixture game;
    StartOneLevel(game, GetParam());
    game.StepSeconds(3);
    EXPECT_FALSE(Completed()) << "nothing fell while every door and lock was shut";
    std::vector<DoorMechanic*> doors;
    game.world().FindObjectsOfType(doors);
    std::vector<LockMechanic*> locks;
    game.world().FindObjectsOfType(locks);
    ASSERT_FALSE(doors.empty() && locks.empty()) << "the level holds nothing back";
    for (DoorMechanic* d : doors) d->OpenDoor();
    for (LockMechanic* l : locks) l->DoUnlock(l->lockMechanicColor);
    for (int i = 0; i < 5 * 60 && !Completed(); ++i) game.Step();
    EXPECT_TRUE(Completed()) << "the freed ball reached the counter";
}

// Every panel under a ball holds it by itself: with all the others open (doors slid away, the lock
// gone), the one left shut keeps the ball out of the counter.
TEST_P(LineLevelPhysics, EachPanelUnderTheBallHoldsItAlone) {
    auto under = [](GameFixture& game) {
        const Vec3 ball = game.world().Find("LevelManager/Level/Ball")->transform().position();
        std::vector<GameObject*> out;
        std::vector<DoorMechanic*> doors;
        game.world().FindObjectsOfType(doors);
        for (DoorMechanic* d : doors) {
            const Vec3 at = d->doorToOpen->transform().position();
            if (std::abs(at.x - ball.x) < 0.5f && std::abs(at.z - ball.z) < 0.5f)
                out.push_back(&d->gameObject());
        }
        std::vector<LockMechanic*> locks;
        game.world().FindObjectsOfType(locks);
        for (LockMechanic* l : locks) out.push_back(&l->gameObject());
        return out;
    };
    size_t count = 0;
    {
        GameFixture game;
        StartOneLevel(game, GetParam());
        count = under(game).size();
    }
    ASSERT_GE(count, 1u) << "nothing holds the ball";
    for (size_t shut = 0; shut < count; ++shut) {
        GameFixture game;
        StartOneLevel(game, GetParam());
        const auto panels = under(game);
        for (size_t i = 0; i < panels.size(); ++i) {
            if (i == shut) continue;
            if (auto* d = panels[i]->GetComponent<DoorMechanic>()) d->OpenDoor();
            if (auto* l = panels[i]->GetComponent<LockMechanic>()) l->DoUnlock(l->lockMechanicColor);
        }
        game.StepSeconds(4);
        EXPECT_FALSE(Completed()) << GetParam() << ": " << panels[shut]->name() << " alone was shut";
    }
}

// A ball only ever falls: knocked hard sideways while every panel under it is shut (as a handle swept
// into it would), it stays over its hole and wins nothing.
TEST_P(LineLevelPhysics, AKnockedBallStaysOverItsHole) {
    GameFixture game;
    StartOneLevel(game, GetParam());
    game.StepSeconds(0.5);
    GameObject* ball = game.world().Find("LevelManager/Level/Ball");
    ASSERT_NE(ball, nullptr);
    const Vec3 at = ball->transform().position();
    for (const Vec3 push : {Vec3(6, 0, 0), Vec3(0, 0, -6), Vec3(-4, 0, 4)}) {
        ball->GetComponent<Rigidbody>()->AddImpulse(push);
        game.StepSeconds(0.5);
    }
    const Vec3 now = ball->transform().position();
    EXPECT_NEAR(now.x, at.x, 1e-3f) << GetParam();
    EXPECT_NEAR(now.z, at.z, 1e-3f) << GetParam();
    game.StepSeconds(2);
    EXPECT_FALSE(Completed()) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Shipped, LineLevelPhysics, ::testing::ValuesIn(BallLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The goal panel counts, per colour, the rings still to fill: one entry each for line_04's blue and
// red rings, stepping down as a base becomes valid and back up when it breaks.
TEST(LineLevelGoals, ThePanelCountsTheRingsStillToFill) {
    GameFixture game;
    StartOneLevel(game, "line_04");
    GoalManager* goals = GoalManager::INSTANCE.Get();
    ASSERT_NE(goals, nullptr);
    auto shown = [&] {
        std::string out;
        for (auto& info : goals->allChainInfos) out += info->chainAmount->text() + " ";
        return out;
    };
    ASSERT_EQ(goals->allChainInfos.size(), 2u);
    EXPECT_EQ(shown(), "1 1 ");
    auto* red = game.world().Find("LevelManager/Level/Base_red")->GetComponent<ColorBase>();
    EXPECT_TRUE(ColorsEqual(goals->allChainInfos[1]->colorInfo, red->GetColor()));
    red->SetAsValid();
    game.Step();
    EXPECT_EQ(shown(), "1 0 ");
    red->BreakChain(Vec2(0, 0));
    game.Step();
    EXPECT_EQ(shown(), "1 1 ");
}

// ---- recorded solutions ----

namespace {

class LineLevelSolution : public ::testing::TestWithParam<std::string> {};

}  // namespace

// Each line level's recorded drags, replayed as a player's touches, bring the level-complete screen
// within the budget, spending exactly the moves the index lists.
TEST_P(LineLevelSolution, RecordedDragsCompleteTheLevel) {
    tether::testing::IndexedLevel entry;
    for (const auto& e : tether::testing::ReadLevelIndex("line_levels.txt"))
        if (e.name == GetParam()) entry = e;
    // Played where the game plays it: the game scene at the level's stored index.
    const int stored = tether::testing::GameIndexOf(entry.name);
    ASSERT_GE(stored, 0) << entry.name << " is not in the game scene";
    GameFixture game;
    ASSERT_TRUE(game.store().SetInt("LEVEL", stored).ok());
    game.Load("Main");
    game.Step();
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->movesCount, entry.budget);
    ASSERT_TRUE(game.PlayScript(std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/" + entry.name +
                                ".txt"));
    for (int i = 0; i < 25 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete; ++i)
        game.Step();
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << entry.name;
    EXPECT_EQ(tether::testing::GoalsLeftOnPanel(game), 0)
        << entry.name << ": won with the goal panel showing work left";
    EXPECT_EQ(gc->movesCount, entry.budget - entry.shortest);
    EXPECT_FALSE(gc->alreadyFailed);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), stored + 1);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LineLevelSolution, ::testing::ValuesIn(LineLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- locks and doors, played with scripted drags ----

namespace {

// Drags a finger through ground points at about 4 units per second, resting 12 frames on the last
// point before letting go.
void Drag(GameFixture& game, const std::vector<Vec2>& path) {
    tether::testing::line::LineLevel(game).DragThrough(path);
}

GameObject* Find(GameFixture& game, const std::string& path) {
    return game.world().Find("LevelManager/Level/" + path);
}

}  // namespace

// line_07: a blue lock under the ball, its key in the only gap of the wall between the blue handle and
// its ring. Another colour opens nothing; the blue handle bumps the key and opens the lock once (the key
// jumps, lock and key vanish when the jump ends); the ball still waits for the trapdoor under the lock,
// which the blue ring beyond the wall opens.
TEST(LocksAndKeys, OnlyTheLocksColourOpensItOnceAndTheRingBeyondLetsTheBallGo) {
    GameFixture game;
    StartOneLevel(game, "line_07");
    auto* lock = Find(game, "Lock")->GetComponent<LockMechanic>();
    GameObject* key = Find(game, "Lock/Keys/Key");
    const Vec3 keyAt = key->transform().position();
    lock->DoUnlock(Color(0xe8 / 255.0f, 0x48 / 255.0f, 0x4f / 255.0f));  // the red of the line levels
    EXPECT_FALSE(lock->isAlreadyUnlocked) << "a red bump opens no blue lock";
    EXPECT_LT(glm::length(key->transform().position() - keyAt), 1e-4f);
    EXPECT_EQ(game.Plays("general_0_lock_open"), 0);
    Transform& blue = Find(game, "Base_blue/Handle")->transform();
    Drag(game, {{0.75f, -2.3f}, {0.75f, -0.5f}});
    EXPECT_TRUE(lock->isAlreadyUnlocked) << "the blue handle reached the key";
    EXPECT_EQ(game.Plays("general_0_lock_open"), 1);
    lock->DoUnlock(lock->lockMechanicColor);  // a second bump
    EXPECT_EQ(game.Plays("general_0_lock_open"), 1);
    EXPECT_TRUE(Find(game, "Lock/LockBody")->activeSelf()) << "lock and key stay while the key jumps";
    game.StepSeconds(1.3);
    EXPECT_FALSE(Find(game, "Lock/LockBody")->activeSelf());
    EXPECT_FALSE(key->activeSelf());
    EXPECT_EQ(game.Plays("general_1_lock_vanish"), 1);
    game.StepSeconds(1.0);
    EXPECT_FALSE(Completed()) << "the trapdoor under the lock is still shut";
    Drag(game, {{blue.position().x, blue.position().z}, {0.75f, 2.4f}});
    EXPECT_TRUE(Find(game, "Base_blue")->GetComponent<ColorBase>()->IsValid());
    for (int i = 0; i < 180 && !Completed(); ++i) game.Step();
    EXPECT_TRUE(Completed());
}

// line_07 with a second key under the same lock, below the wall: the blue handle bumps the first key
// in the gap (the lock opens) and then the second, still solid: nothing more happens.
TEST(LocksAndKeys, OneLockWithTwoKeysOpensOnce) {
    nlohmann::json level = nlohmann::json::parse(tether::testing::ReadSource("assets/levels/line_07.json"));
    bool added = false;
    for (nlohmann::json& group : level["children"])
        if (group["name"] == "Lock")
            for (nlohmann::json& keys : group["children"])
                if (keys["name"] == "Keys") {
                    nlohmann::json second = keys["children"][0];
                    second["name"] = "Key2";
                    // (-0.5, -1.3) on the board, below the wall; the first is in its gap at (0.75, 0)
                    second["position"] = {-1.25, 0.3, -1.3};
                    second.erase("children");
                    keys["children"].push_back(second);
                    added = true;
                }
    ASSERT_TRUE(added);
    GameFixture game;
    game.AddFile("levels/line_07_two_keys.json", level.dump());
    StartOneLevel(game, "line_07_two_keys");
    auto* lock = Find(game, "Lock")->GetComponent<LockMechanic>();
    Transform& blue = Find(game, "Base_blue/Handle")->transform();
    Transform& second = Find(game, "Lock/Keys/Key2")->transform();
    const Vec3 secondAt = second.position();
    Drag(game, {{0.75f, -2.3f}, {0.75f, -0.5f}});
    ASSERT_TRUE(lock->isAlreadyUnlocked);
    ASSERT_EQ(game.Plays("general_0_lock_open"), 1);
    const int pulses = game.Pulses(HapticPulse::MediumImpact);
    // Into the second key from above, far from the ring: the key holds the handle back, and opens
    // nothing again.
    Drag(game, {{blue.position().x, blue.position().z}, {-0.5f, -0.55f}, {-0.5f, -2.0f}});
    EXPECT_GT(blue.position().z, secondAt.z + 0.25f) << "held back at the second key's face";
    EXPECT_LT(blue.position().z, secondAt.z + 0.7f) << "the handle reached the second key";
    EXPECT_EQ(game.Plays("general_0_lock_open"), 1);
    EXPECT_EQ(game.Pulses(HapticPulse::MediumImpact), pulses);
    EXPECT_LT(glm::length(second.position() - secondAt), 1e-4f) << "only the lock's own key jumps";
    game.StepSeconds(1.3);
    EXPECT_EQ(game.Plays("general_1_lock_vanish"), 1);
}

// line_04: the blue handle dragged straight up past its own ring runs into the ball over the two doors;
// it used to push the ball off the lower panel and into the counter, a win with no ring filled.
TEST(BallsOnlyFall, ASweepIntoLine04sBallWinsNothing) {
    GameFixture game;
    StartOneLevel(game, "line_04");
    Drag(game, {{2.0f, -2.3f}, {2.0f, 3.2f}});
    for (int i = 0; i < 4 * 60 && !Completed(); ++i) game.Step();
    EXPECT_FALSE(Completed());
}

// line_06: the blue ring holds the gate open; when blue's chain breaks (red's line crossing it) the end
// point is freed and the gate slides shut again, with the switch back to white.
TEST(Doors, AnEndPointFreedByABreakClosesItsDoor) {
    GameFixture game;
    StartOneLevel(game, "line_06");
    Transform& gate = Find(game, "Gate/Panel")->transform();
    const float shut = gate.localPosition().y;
    Drag(game, {{-2.2f, -2.3f}, {-2.0f, -1.0f}});
    game.StepSeconds(0.6);
    EXPECT_LT(gate.localPosition().y, shut - 0.8f) << "the gate sank into the board";
    auto* blue = Find(game, "Base_blue")->GetComponent<ColorBase>();
    ASSERT_TRUE(blue->IsValid());
    blue->BreakChain(Vec2(-2.1f, -2.0f));
    game.StepSeconds(0.6);
    EXPECT_NEAR(gate.localPosition().y, shut, 1e-3f);
    EXPECT_TRUE(
        ColorsEqual(Find(game, "Gate/Switch")->GetComponent<MeshRenderer>()->DrawColor(), Color::White()));
}

// line_06: with the gate shut the red handle is held at it; once the blue ring opens it, the same drag
// passes through and reaches its ring.
TEST(Doors, AShutGateHoldsTheHandleBackAndAnOpenOneLetsItThrough) {
    GameFixture game;
    StartOneLevel(game, "line_06");
    Transform& red = Find(game, "Base_red/Handle")->transform();
    Drag(game, {{1.0f, -2.3f}, {1.0f, 2.5f}});
    EXPECT_LT(red.position().z, 1.0f - 0.25f) << "stopped at the gate";
    Drag(game, {{red.position().x, red.position().z}, {1.0f, -2.3f}});
    Drag(game, {{-2.2f, -2.3f}, {-2.0f, -1.0f}});
    game.StepSeconds(0.6);
    Drag(game, {{red.position().x, red.position().z}, {1.0f, 2.5f}});
    EXPECT_GT(red.position().z, 2.0f);
    EXPECT_TRUE(Find(game, "Base_red")->GetComponent<ColorBase>()->IsValid());
}

// line_06: the walls end at the board's frame (x 3.6), and the frame holds a handle back: red taken
// out over the frame's edge, round the right wall's end and back in above it (a way well within its
// chain's length) stays below the wall.
TEST(BoardFrameRim, AHandleCannotGoRoundAWallsEndPastTheFrame) {
    GameFixture game;
    StartOneLevel(game, "line_06");
    Transform& red = Find(game, "Base_red/Handle")->transform();
    tether::testing::line::LineLevel touches(game);
    touches.Down(1.0f, -2.3f);
    touches.DragLine(1.0f, -2.3f, 4.0f, 0.2f, 60);
    game.Step(12);
    EXPECT_LT(red.position().x, 3.6f - 0.3f) << "held inside the frame";
    touches.DragLine(4.0f, 0.2f, 4.0f, 1.9f, 30);
    touches.DragLine(4.0f, 1.9f, 2.5f, 2.2f, 30);
    game.Step(12);
    EXPECT_LT(red.position().z, 1.0f - 0.25f) << "held below the wall";
    touches.Up(2.5f, 2.2f);
}

// Each line level played badly (over-long drags that break the chain, one per move of the budget)
// reaches the game-over screen and keeps the level index where it was.
TEST_P(LineLevelSolution, BadPlaySpendsTheBudgetAndFailsTheLevel) {
    const int stored = tether::testing::GameIndexOf(GetParam());
    ASSERT_GE(stored, 0);
    GameFixture game;
    ASSERT_TRUE(game.store().SetInt("LEVEL", stored).ok());
    game.Load("Main");
    game.Step();
    ASSERT_TRUE(game.PlayScript(std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/" + GetParam() +
                                "_bad.txt"));
    for (int i = 0; i < 30 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::GameOver; ++i)
        game.Step();
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::GameOver) << GetParam();
    EXPECT_GT(tether::testing::GoalsLeftOnPanel(game), 0)
        << GetParam() << ": lost with the goal panel at zero";
    EXPECT_LE(GameController::Instance->movesCount, 0);
    EXPECT_FALSE(GameController::Instance->alreadyLevelComplete);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), stored);
}

// line_08: a handle held in the camera volume does not move the view (the handle stays under the
// finger); the glide starts once the finger lifts.
TEST(CameraGlide, TheViewWaitsForTheFingerToLift) {
    GameFixture game;
    StartOneLevel(game, "line_08");
    Transform& camera = Camera::Main(game.world())->transform();
    const Vec3 first = camera.position();
    Transform& green = Find(game, "Base_green/Handle")->transform();
    tether::testing::line::LineLevel touches(game);
    touches.Down(-0.5f, -4.3f);
    touches.DragLine(-0.5f, -4.3f, -1.6f, -1.2f, 50);
    touches.DragLine(-1.6f, -1.2f, -1.6f, 2.2f, 50);
    game.Step(60);
    EXPECT_EQ(camera.position(), first) << "the view holds still while the finger is down";
    EXPECT_NEAR(green.position().x, -1.6f, 0.1f);
    EXPECT_NEAR(green.position().z, 2.2f, 0.2f)
        << "the handle is under the finger (0.35 over the plane), in the volume";
    touches.Up(-1.6f, 2.2f);
    game.StepSeconds(1.0);
    EXPECT_NEAR(camera.position().z, -3.0f, 1e-3f) << "the glide ran after the finger lifted";
    EXPECT_NEAR(green.position().z, 2.2f, 0.2f) << "the handle stayed where it was let go";
}

// ---- teaching each new thing once ----

namespace {

// The overlays of the tutorial manager that are showing.
std::vector<std::string> ShownTutorials() {
    std::vector<std::string> out;
    if (TutorialManager* tutorials = TutorialManager::INSTANCE.Get())
        for (auto& t : tutorials->tutorials)
            if (t && t->activeInHierarchy()) out.push_back(t->name());
    return out;
}

}  // namespace

// The first level that brings a thing shows its one line; no other level shows it (or any other).
TEST(TeachOnce, EachNewThingHasItsLineOnItsFirstLevelOnly) {
    const std::vector<std::pair<std::string, std::string>> first = {
        {"level_01", "Tutorial"},     {"line_01", "TutorialLine"},     {"line_02", "TutorialWrap"},
        {"line_03", "TutorialPosts"}, {"line_04", "TutorialCrossing"}, {"line_05", "TutorialLength"},
        {"line_06", "TutorialGate"},  {"line_07", "TutorialLock"},     {"line_08", "TutorialCamera"},
        {"line_09", "TutorialMixed"}};
    const auto levels = tether::testing::GameSceneLevels();
    for (int index = 0; index < int(levels.size()); ++index) {
        GameFixture game;
        tether::testing::StartAtStoredIndex(game, index);
        std::vector<std::string> expected;
        for (const auto& [level, overlay] : first)
            if (level == levels[size_t(index)]) expected.push_back(overlay);
        EXPECT_EQ(ShownTutorials(), expected) << levels[size_t(index)];
    }
}

// The line stays while the player reads it and goes with the first move spent.
TEST(TeachOnce, TheLineGoesWithTheFirstMove) {
    GameFixture game;
    tether::testing::StartAtStoredIndex(game, tether::testing::GameIndexOf("line_02"));
    game.StepSeconds(2);
    EXPECT_EQ(ShownTutorials(), std::vector<std::string>{"TutorialWrap"});
    Drag(game, {{-0.5f, -2.3f}, {2.2f, -1.3f}, {2.3f, 1.3f}, {-0.5f, 2.2f}});
    EXPECT_EQ(GameController::Instance->movesCount, 1);
    EXPECT_TRUE(ShownTutorials().empty());
}

// line_04: a trapdoor opened and closed again holds the ball once more: with the blue (lower) door shut
// after a break, opening the red (upper) one lets the ball down only onto the blue panel, which keeps it
// (the hole is on the board's edge: nothing else stops it rolling off).
TEST(Doors, ATrapdoorClosedAgainHoldsTheBall) {
    GameFixture game;
    StartOneLevel(game, "line_04");
    auto* blue = Find(game, "DoorBlue")->GetComponent<DoorMechanic>();
    auto* red = Find(game, "DoorRed")->GetComponent<DoorMechanic>();
    blue->OpenDoor();
    game.StepSeconds(1);
    blue->CloseDoor();
    game.StepSeconds(1);
    red->OpenDoor();
    game.StepSeconds(3);
    EXPECT_FALSE(Completed()) << "the ball rests on the shut blue panel";
    EXPECT_GT(Find(game, "Ball")->transform().position().y, -1.0f);
}

// line_10: the bar lying across the gap holds the handle back (the handle keeps to the line's height and
// does not ride up over the piece's low edge); turned into its slot, it lets the same drag through.
TEST(PiecesInTheWay, ABarAcrossTheGapHoldsTheHandleUntilItDrops) {
    GameFixture game;
    StartOneLevel(game, "line_10");
    Transform& blue = Find(game, "Base_blue/Handle")->transform();
    Drag(game, {{0.5f, -2.3f}, {0.5f, 2.4f}});
    EXPECT_LT(blue.position().z, 0.1f - 0.2f) << "stopped at the bar's near edge";
    EXPECT_NEAR(blue.position().y, 0.35f, 1e-3f);
    Drag(game, {{blue.position().x, blue.position().z}, {0.5f, -2.3f}});
    game.TapGround(0.5f, 0.5f);
    game.StepSeconds(1.5);
    Drag(game, {{0.5f, -2.3f}, {0.5f, 2.4f}});
    EXPECT_TRUE(Find(game, "Base_blue")->GetComponent<ColorBase>()->IsValid());
}

// The shipped line and mixed levels as physical set-ups: what a level's doors and locks hold back stays
// put while they are shut, and falls into the counter (completing the level) once they are open.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/chains/GoalManager.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelManager.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/LockMechanic.h"
#include "game/puzzle/ColorBase.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

std::string ReadSource(const std::string& rel) {
    std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> LineLevelNames() {
    std::vector<std::string> out;
    std::istringstream in(ReadSource("tests/scenarios/solutions/line_levels.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        out.push_back(line.substr(0, line.find(' ')));
    }
    return out;
}

// The game scene with `level` as its only template, started.
void StartLevel(GameFixture& game, const std::string& level) {
    std::string scene = ReadSource("assets/scenes/Main.json");
    const size_t open = scene.find('[', scene.find("\"levelTemplates\""));
    const size_t close = scene.find(']', open);
    ASSERT_NE(open, std::string::npos);
    scene = scene.substr(0, open) + "[\"levels/" + level + ".json\"]" + scene.substr(close + 1);
    game.AddFile("scenes/OneLevel.json", scene);
    game.Load("OneLevel");
    game.Step(2);
    ASSERT_NE(game.world().Find("LevelManager/Level"), nullptr) << level;
}

bool Completed() {
    return UiFlowKit::Instance() && GameController::Instance &&
           GameController::Instance->alreadyLevelComplete;
}

class LineLevelPhysics : public ::testing::TestWithParam<std::string> {};

}  // namespace

TEST_P(LineLevelPhysics, ShutDoorsHoldTheBallAndOpenOnesLetItFall) {
    GameFixture game;
    StartLevel(game, GetParam());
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

INSTANTIATE_TEST_SUITE_P(Shipped, LineLevelPhysics, ::testing::ValuesIn(LineLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// The goal panel counts, per colour, the rings still to fill: one entry each for line_04's blue and
// red rings, stepping down as a base becomes valid and back up when it breaks.
TEST(LineLevelGoals, ThePanelCountsTheRingsStillToFill) {
    GameFixture game;
    StartLevel(game, "line_04");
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

struct LineLevelEntry {
    std::string name;
    int budget = 0;
    int spent = 0;
};

std::vector<LineLevelEntry> LineLevelIndex() {
    std::vector<LineLevelEntry> out;
    std::istringstream in(ReadSource("tests/scenarios/solutions/line_levels.txt"));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        LineLevelEntry e;
        s >> e.name >> e.budget >> e.spent;
        out.push_back(e);
    }
    return out;
}

class LineLevelSolution : public ::testing::TestWithParam<std::string> {};

}  // namespace

// Each line level's recorded drags, replayed as a player's touches, bring the level-complete screen
// within the budget, spending exactly the moves the index lists.
TEST_P(LineLevelSolution, RecordedDragsCompleteTheLevel) {
    LineLevelEntry entry;
    for (const LineLevelEntry& e : LineLevelIndex())
        if (e.name == GetParam()) entry = e;
    GameFixture game;
    StartLevel(game, entry.name);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->movesCount, entry.budget);
    ASSERT_TRUE(game.PlayScript(std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/" + entry.name +
                                ".txt"));
    for (int i = 0; i < 25 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete; ++i)
        game.Step();
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << entry.name;
    EXPECT_EQ(gc->movesCount, entry.budget - entry.spent);
    EXPECT_FALSE(gc->alreadyFailed);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LineLevelSolution, ::testing::ValuesIn(LineLevelNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

// Every shipped level, played headless from its recorded solution to the level-complete screen, and
// played badly to the game-over screen. A level change that breaks its solution fails here.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "ShippedLevels.h"
#include "game/flow/GameController.h"
#include "game/flow/LevelManager.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;
using tether::testing::GameIndexOf;
using tether::testing::GameSceneLevels;

namespace {

using ShippedLevel = tether::testing::IndexedLevel;

std::vector<ShippedLevel> ReadIndex(const char* file = "levels.txt") {
    return tether::testing::ReadLevelIndex(file);
}

std::string SolutionPath(const std::string& level) {
    return std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/" + level + ".txt";
}

// Starts the game scene at stored index `index`, as a player who reached that level would.
void StartAt(GameFixture& game, int index) {
    ASSERT_GE(index, 0) << "the level is not in the game scene";
    ASSERT_TRUE(game.store().SetInt("LEVEL", index).ok());
    game.Load("Main");
    game.Step();  // the level is built at the end of the first frame and starts in the next
}

class LevelSolutions : public ::testing::TestWithParam<int> {};

// Every template the game plays has a recorded solution in one of the two indexes, and every indexed
// level is played, once.
TEST(LevelIndex, TheGameScenePlaysEveryIndexedLevelOnce) {
    std::vector<std::string> indexed;
    for (const char* file : {"levels.txt", "line_levels.txt"})
        for (const ShippedLevel& l : ReadIndex(file)) indexed.push_back(l.name);
    ASSERT_GE(indexed.size(), 24u);
    GameFixture game;
    game.Load("Main");
    auto* manager = game.world().FindObjectOfType<LevelManager>();
    ASSERT_NE(manager, nullptr);
    std::vector<std::string> played;
    for (const TemplateRef& t : manager->levelTemplates) played.push_back(t.path);
    EXPECT_EQ(played.size(), indexed.size());
    EXPECT_EQ(GameSceneLevels().size(), played.size());
    for (const std::string& name : indexed)
        EXPECT_EQ(std::count(played.begin(), played.end(), "levels/" + name + ".json"), 1) << name;
}

TEST_P(LevelSolutions, RecordedSolutionCompletesTheLevelWithinItsBudget) {
    const auto levels = ReadIndex();
    const int index = GetParam();
    ASSERT_LT(size_t(index), levels.size());
    const ShippedLevel& level = levels[size_t(index)];
    const int stored = GameIndexOf(level.name);
    GameFixture game;
    StartAt(game, stored);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    EXPECT_EQ(gc->movesCount, level.budget);
    ASSERT_TRUE(game.PlayScript(SolutionPath(level.name)));
    // The last tap, its drop, the confetti and the second before the screen all fit in 20 s.
    for (int i = 0; i < 20 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete; ++i)
        game.Step();
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << level.name;
    EXPECT_EQ(tether::testing::GoalsLeftOnPanel(game), 0)
        << level.name << ": won with the goal panel showing work left";
    EXPECT_EQ(gc->movesCount, level.budget - level.shortest) << "every tap of the solution is one move";
    EXPECT_FALSE(gc->alreadyFailed);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), stored + 1);
    EXPECT_EQ(UiFlowKit::Coins(), 50);
    EXPECT_EQ(UiFlowKit::Instance()->shownStars(), 3);
}

struct GroundTap {
    float x = 0, z = 0;
};

// The taps of a recorded solution, in order, without their frames.
std::vector<GroundTap> SolutionTaps(const std::string& level) {
    std::vector<GroundTap> out;
    std::ifstream in(SolutionPath(level));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        int frame = 0;
        std::string phase, space;
        GroundTap tap;
        if (s >> frame >> phase >> space >> tap.x >> tap.z && phase == "down" && space == "ground")
            out.push_back(tap);
    }
    return out;
}

// A player who knows the answer taps at a brisk pace: each tap 0.4 s after the one before, just after
// the previous turn (0.35 s) has ended. A piece that has dropped must be out of the next piece's sweep
// by then, or the right order loses its moves to strikes.
TEST_P(LevelSolutions, RecordedSolutionCompletesWhenTappedBriskly) {
    constexpr int kTapGapFrames = 24;
    const auto levels = ReadIndex();
    const int index = GetParam();
    ASSERT_LT(size_t(index), levels.size());
    const ShippedLevel& level = levels[size_t(index)];
    const std::vector<GroundTap> taps = SolutionTaps(level.name);
    ASSERT_EQ(int(taps.size()), level.shortest) << level.name;
    GameFixture game;
    StartAt(game, GameIndexOf(level.name));
    game.StepSeconds(0.5);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    for (const GroundTap& tap : taps) {
        game.TapGround(tap.x, tap.z);
        game.Step(kTapGapFrames);
    }
    for (int i = 0; i < 20 * 60 && UiFlowKit::Instance()->screen() != UiFlowKit::Screen::LevelComplete; ++i)
        game.Step();
    EXPECT_EQ(game.Plays("general_2_strike"), 0) << level.name << ": a turn of the solution struck a piece";
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::LevelComplete) << level.name;
    EXPECT_FALSE(gc->alreadyFailed) << level.name;
}

std::vector<int> ShippedLevelIndices() {
    std::vector<int> out;
    for (size_t i = 0; i < ReadIndex().size(); ++i) out.push_back(int(i));
    return out;
}

INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelSolutions, ::testing::ValuesIn(ShippedLevelIndices()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "level_" + std::to_string(info.param + 1);
                         });

// Taps a piece that strikes its neighbour until the budget is gone: every strike is a spent move and
// the level fails 2.1 s after the last one.
TEST(BadPlay, StrikingTurnsSpendTheBudgetAndFailTheLevel) {
    GameFixture game;
    StartAt(game, GameIndexOf("level_04"));  // the bar sweeps through the corner while the corner is there
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    const int budget = gc->movesCount;
    auto* bar = game.world().Find("LevelManager/Level/Holders/Holder_Bar");
    ASSERT_NE(bar, nullptr);
    const Vec3 pivot = bar->transform().position();
    for (int i = 0; i < budget; ++i) {
        game.TapGround(pivot.x, pivot.z);
        game.StepSeconds(0.75);
    }
    EXPECT_LE(gc->movesCount, 0);
    EXPECT_EQ(game.Plays("general_2_strike"), budget) << "each turn struck the corner";
    game.StepSeconds(2.5);
    EXPECT_EQ(UiFlowKit::Instance()->screen(), UiFlowKit::Screen::GameOver);
    EXPECT_EQ(tether::testing::GoalsLeftOnPanel(game), 2) << "both pieces are left to drop";
    EXPECT_TRUE(gc->alreadyFailed);
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), GameIndexOf("level_04")) << "a failed level does not advance";
}

}  // namespace

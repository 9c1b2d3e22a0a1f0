// The remaining-length labels over the bases and the per-colour goal panel, on small scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/chains/ChainLengthDisplayManager.h"
#include "game/chains/FakeChainManager.h"
#include "game/chains/GoalManager.h"
#include "game/flow/LevelManager.h"
#include "platform/render/LineRenderer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/WorldText.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

// Chain visuals named Chain0.. under "Level", chain i at (i, 0, 2), each with its own line renderer. With no
// colour base above them, each chain's base position is its own.
std::string ChainsText(int count) {
    std::string out = R"({"name": "Level", "children": [)";
    for (int i = 0; i < count; ++i) {
        const std::string name = "Chain" + std::to_string(i);
        if (i) out += ",";
        out += R"({"name": ")" + name + R"(", "position": [)" + std::to_string(i) + R"(, 0, 2],
            "components": [{"type": "LineRenderer"},
            {"type": "FakeChainManager", "line": "Level/)" +
               name + R"(:LineRenderer", "linkLength": 1,
             "fakeChainLink": "levels/parts/chain_link.json", "linksParent": "Level/)" +
               name + R"(/Links"}],
            "children": [{"name": "Links"}]})";
    }
    return out + "]}";
}

void LoadDisplays(GameFixture& game, int chains) {
    game.AddFile("scenes/Displays.json", R"({"objects": [
        {"name": "Displays", "components": [{"type": "ChainLengthDisplayManager",
            "displayTemplate": "templates/chain_length_label.json", "displaysParent": "Displays/Labels"}],
         "children": [{"name": "Labels"}]},)" +
                                             ChainsText(chains) + "]}");
    game.Load("Displays");
}

Transform& Labels(GameFixture& game) {
    return game.world().Find("Displays/Labels")->transform();
}

FakeChainManager& Chain(GameFixture& game, int i) {
    return *game.world().Find("Level/Chain" + std::to_string(i))->GetComponent<FakeChainManager>();
}

std::string LabelText(GameFixture& game, size_t i) {
    return Labels(game).GetChild(i)->gameObject().GetComponent<WorldText>()->text();
}

}  // namespace

TEST(ChainLengthDisplays, NoLabelsBeforeTheFirstSpawnThenOnePerChain) {
    GameFixture game;
    LoadDisplays(game, 3);
    game.Step();
    EXPECT_EQ(Labels(game).childCount(), 0u);
    LevelManager::OnLevelSpawned.Raise();
    EXPECT_EQ(Labels(game).childCount(), 3u);
    // Each label floats one unit above its base and keeps the template's own world rotation (lying on
    // the board), not the camera's.
    const Quat flat = EulerToQuat({90, 0, 0});
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT(glm::length(Labels(game).GetChild(i)->position() - Vec3(float(i), 1, 2)), 1e-5f);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_LT(
            glm::length(Vec3(Labels(game).GetChild(i)->rotation() * Vec3(0, 1, 0) - flat * Vec3(0, 1, 0))),
            1e-4f);
}

// remaining = maximum - line length, truncated toward zero; a line of fewer than two points is 0 long.
TEST(ChainLengthDisplays, ShowTheRemainingLengthTruncatedTowardZero) {
    struct Case {
        float max;
        std::vector<Vec3> line;
        const char* shown;
    } cases[] = {
        {12, {{0, 0, 0}, {7.6f, 0, 0}}, "4"},           {12, {{0, 0, 0}}, "12"},
        {3, {{0, 0, 0}, {3, 0, 0}, {3, 0, 0.1f}}, "0"},  // -0.1
        {3, {{0, 0, 0}, {4.2f, 0, 0}}, "-1"},           {2.9f, {}, "2"},
    };
    GameFixture game;
    LoadDisplays(game, int(std::size(cases)));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Chain(game, i).Configure(Color(1, 0, 0, 1), cases[i].max);
        Chain(game, i).line->SetPositions(cases[i].line);
    }
    LevelManager::OnLevelSpawned.Raise();
    game.Step();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(LabelText(game, i), cases[i].shown) << "chain " << i;
    // The labels follow the line every frame; under one unit left their plates turn red, the text stays.
    auto label = [&](size_t i) { return Labels(game).GetChild(i)->gameObject().GetComponent<WorldText>(); };
    auto color = [&](size_t i) { return label(i)->plate; };
    EXPECT_TRUE(ColorsEqual(color(2), Color(0.78f, 0.16f, 0.16f, 1))) << "-0.1 left";
    EXPECT_FALSE(ColorsEqual(color(0), color(2))) << "4.4 left";
    EXPECT_TRUE(ColorsEqual(label(0)->color, label(2)->color));
    Chain(game, 0).line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}});
    game.Step();
    EXPECT_EQ(LabelText(game, 0), "11");
    Chain(game, 0).line->SetPositions(std::vector<Vec3>{{0, 0, 0}, {11.5f, 0, 0}});
    game.Step();
    EXPECT_EQ(LabelText(game, 0), "0");
    EXPECT_TRUE(ColorsEqual(color(0), color(2)));
}

// A new spawn removes the old labels at once, before the new ones are made; no chains, no labels.
TEST(ChainLengthDisplays, EverySpawnReplacesTheLabels) {
    GameFixture game;
    LoadDisplays(game, 2);
    LevelManager::OnLevelSpawned.Raise();
    ASSERT_EQ(Labels(game).childCount(), 2u);
    game.world().Find("Level/Chain1")->SetActive(false);
    LevelManager::OnLevelSpawned.Raise();
    EXPECT_EQ(Labels(game).childCount(), 1u);
    game.world().Find("Level")->SetActive(false);
    LevelManager::OnLevelSpawned.Raise();
    EXPECT_EQ(Labels(game).childCount(), 0u);
    game.Step(2);
    EXPECT_EQ(Labels(game).childCount(), 0u);
}

// ---- goals ----

namespace {

const Color kRed{1, 0, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kGreen{0, 1, 0, 1};

GoalManager& LoadGoals(GameFixture& game) {
    game.AddFile("scenes/Goals.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
         "children": [{"name": "Panel", "components": [{"type": "RectTransform"}, {"type": "HorizontalLayout"}]}]},
        {"name": "Goals", "components": [{"type": "GoalManager", "ChainInfo": "templates/goal_entry.json",
                                          "GoalsContainer": "Canvas/Panel"}]}]})");
    game.Load("Goals");
    return *GoalManager::INSTANCE.Get();
}

// What each goal entry shows: its swatch colour and its number.
struct Shown {
    Color color;
    std::string amount;
    friend bool operator==(const Shown& a, const Shown& b) {
        return ColorsEqual(a.color, b.color) && a.amount == b.amount;
    }
};
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "(" << s.color.r << "," << s.color.g << "," << s.color.b << ") " << s.amount;
}

std::vector<Shown> Panel(GoalManager& goals) {
    std::vector<Shown> out;
    for (auto& ref : goals.allChainInfos) out.push_back({ref->chainImage->color, ref->chainAmount->text()});
    return out;
}

}  // namespace

TEST(Goals, OneEntryPerColourInOrderOfFirstAppearance) {
    GameFixture game;
    GoalManager& goals = LoadGoals(game);
    const Color bases[] = {kRed, kBlue, kRed};
    goals.PrepareGoals(std::span<const Color>(bases));
    EXPECT_EQ(Panel(goals), (std::vector<Shown>{{kRed, "2"}, {kBlue, "1"}}));
    EXPECT_EQ(game.world().Find("Canvas/Panel")->transform().childCount(), 2u);
    // A second call adds the same bases again and makes a second set of entries; the first set keeps
    // what it showed.
    goals.PrepareGoals(std::span<const Color>(bases));
    EXPECT_EQ(Panel(goals), (std::vector<Shown>{{kRed, "2"}, {kBlue, "1"}, {kRed, "4"}, {kBlue, "2"}}));
}

TEST(Goals, StepsDownNotBelowZeroAndCountsNewColoursWithoutEntries) {
    GameFixture game;
    GoalManager& goals = LoadGoals(game);
    const Color bases[] = {kRed, kBlue, kRed};
    goals.PrepareGoals(std::span<const Color>(bases));
    for (const char* expected : {"1", "0", "0"}) {
        goals.DecreaseGoal(kRed);
        EXPECT_EQ(Panel(goals)[0].amount, expected);
    }
    goals.IncreaseGoal(kGreen);
    goals.DecreaseGoal(Color(0, 0.5f, 0, 1));
    ASSERT_EQ(goals.colorDataList->size(), 4u);
    EXPECT_EQ((*goals.colorDataList)[2].count, 1);
    EXPECT_EQ((*goals.colorDataList)[3].count, 0);
    EXPECT_EQ(Panel(goals).size(), 2u);
    // A millionth apart is the same colour; a thousandth apart is not.
    goals.IncreaseGoal(Color(0, 0, 1.000001f, 1));
    EXPECT_EQ(Panel(goals)[1].amount, "2");
    goals.IncreaseGoal(Color(0, 0, 0.999f, 1));
    EXPECT_EQ(Panel(goals)[1].amount, "2");
}

// The caller's list becomes the goal list; a colour it lacks keeps its entry's last count. A reset
// empties the panel and the counts and lets go of that list.
TEST(Goals, StepGoalAdoptsTheCallersListUntilAReset) {
    GameFixture game;
    GoalManager& goals = LoadGoals(game);
    const Color bases[] = {kRed, kBlue};
    goals.PrepareGoals(std::span<const Color>(bases));
    auto step = std::make_shared<GoalManager::ColorDataList>(GoalManager::ColorDataList{{kBlue, 5}});
    goals.StepGoal(step);
    EXPECT_EQ(Panel(goals), (std::vector<Shown>{{kRed, "1"}, {kBlue, "5"}}));
    goals.IncreaseGoal(kBlue);
    EXPECT_EQ((*step)[0].count, 6) << "the list is shared, not copied";
    goals.ResetGoals();
    game.Step();
    EXPECT_TRUE(goals.allChainInfos.empty());
    EXPECT_TRUE(goals.colorDataList->empty());
    EXPECT_EQ(game.world().Find("Canvas/Panel")->transform().childCount(), 0u);
    const Color again[] = {kBlue};
    goals.PrepareGoals(std::span<const Color>(again));
    EXPECT_EQ(Panel(goals), (std::vector<Shown>{{kBlue, "1"}}));
    EXPECT_EQ((*step)[0].count, 6) << "the caller's list is left alone";
}

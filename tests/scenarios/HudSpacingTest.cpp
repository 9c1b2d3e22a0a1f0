// The top row of the game screen (the goal panel at the left, the level label in the middle, the coin
// purse at the right) keeps a clear gap between its parts on every shipped level: the goal panel is as
// wide as the entries it holds (three on the busiest levels), the label as wide as its ink.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "TextInk.h"
#include "game/flow/LevelManager.h"
#include "platform/core/DataCheck.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextRaster.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiSystem.h"
#include "support/GameFixture.h"

using namespace tether;
using tether::testing::GameFixture;

namespace {

constexpr float kGap = 24;  // virtual pixels between two parts of the row, at the least

UiRect Union(const UiRect& a, const UiRect& b) {
    return {{std::min(a.min.x, b.min.x), std::min(a.min.y, b.min.y)},
            {std::max(a.max.x, b.max.x), std::max(a.max.y, b.max.y)}};
}

// Where the pixels of `text` land on the screen, at full scale.
UiRect InkOf(const Text& text, Font& font) {
    TextImage image;
    const int pixels = RasterPixels(text.fontSize, 1);
    EXPECT_TRUE(TextRaster::Rasterise(font, text.text(), pixels, LineAlignment::Center, image));
    const Vec2 texels(float(image.width), float(image.height));
    const UiRect at = TextScreenRect(text, text.GetComponent<RectTransform>()->Layout(), texels, pixels, 1);
    return tether::testing::InkRect(image, at);
}

// The room left between `left` and `right` along the row; unbounded when they share no rows.
float GapBetween(const UiRect& left, const UiRect& right) {
    if (left.max.y <= right.min.y || right.max.y <= left.min.y) return 1e9f;
    return right.min.x - left.max.x;
}

TEST(HudSpacing, TheGoalPanelTheLevelLabelAndThePurseKeepAGapOnEveryLevel) {
    const std::vector<std::string> levels = tether::testing::GameSceneLevels();
    ASSERT_EQ(levels.size(), 40u);
    GameFixture game;
    int threeEntries = 0;
    for (size_t index = 0; index < levels.size(); ++index) {
        const std::string& level = levels[index];
        ASSERT_TRUE(game.store().SetInt(game::LevelManager::kLevelKey, int(index)).ok());
        ASSERT_TRUE(game.store().SetInt(UiFlowKit::kCoinsKey, 99999).ok());
        game.Load("Main");
        game.StepSeconds(0.2);
        Font* font = game.world().GetSystem<UiSystem>()->fonts().Default().get();
        ASSERT_NE(font, nullptr);

        GameObject* panel = game.world().Find("GameplayCanvas/GoalPanel");
        ASSERT_NE(panel, nullptr);
        int entries = 0;
        UiRect goals;
        for (size_t i = 0; i < panel->transform().childCount(); ++i) {
            GameObject& entry = panel->transform().GetChild(i)->gameObject();
            if (!entry.activeInHierarchy()) continue;
            const UiRect r = entry.GetComponent<RectTransform>()->ScreenRect();
            goals = entries++ ? Union(goals, r) : r;
        }
        ASSERT_GT(entries, 0) << level << " shows no goal";
        if (entries == 3) ++threeEntries;

        GameObject* label = game.world().Find("GameplayCanvas/LevelText");
        ASSERT_NE(label, nullptr);
        const Text* labelText = label->GetComponent<Text>();
        ASSERT_EQ(labelText->text(), "Level " + std::to_string(index + 1)) << level;
        const UiRect ink = InkOf(*labelText, *font);

        GameObject* purse = game.world().Find("CoinPurse");
        ASSERT_NE(purse, nullptr);
        ASSERT_TRUE(purse->activeInHierarchy());
        const UiRect coins = purse->GetComponent<RectTransform>()->ScreenRect();

        const std::string where =
            level + " (\"" + labelText->text() + "\", " + std::to_string(entries) + " goals)";
        EXPECT_GE(GapBetween(goals, ink), kGap) << where << ": goal panel to level label";
        EXPECT_GE(GapBetween(ink, coins), kGap) << where << ": level label to purse";
        EXPECT_GE(GapBetween(goals, coins), kGap) << where << ": goal panel to purse";
    }
    EXPECT_GE(threeEntries, 2) << "the busiest goal panels are among the levels";
}

// The gap rule itself: parts on different rows never crowd each other; on one row the gap is the room
// between them, negative when they overlap.
TEST(HudSpacing, TheGapCountsOnlyPartsThatShareARow) {
    const UiRect a{{0, 0}, {100, 50}};
    EXPECT_FLOAT_EQ(GapBetween(a, {{130, 10}, {200, 40}}), 30);
    EXPECT_FLOAT_EQ(GapBetween(a, {{80, 10}, {200, 40}}), -20);
    EXPECT_GT(GapBetween(a, {{80, 60}, {200, 90}}), 1e6f);
}

}  // namespace

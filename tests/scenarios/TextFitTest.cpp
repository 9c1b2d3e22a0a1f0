// Every text of the game scene fits the panel it is drawn on, with a margin, at every raster scale a
// window can give (an eighth to one): the HUD, the tutorial panels, the goal entries, the kit's
// screens and the purse. The text is rasterised with the bundled font, as the drawing does, placed by
// the same rule (TextScreenRect), and its ink (the pixels it covers) is what must keep inside. A text's panel
// is the nearest filled or ringed image at or above it; one on no panel must keep inside the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "TextInk.h"
#include "game/flow/LevelManager.h"
#include "platform/core/DataCheck.h"
#include "platform/render/VirtualScreen.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextRaster.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiSystem.h"
#include "support/GameFixture.h"

using namespace tether;
using tether::testing::GameFixture;

namespace {

constexpr float kMargin = 20;  // virtual pixels between a text and its panel's edge, at the least
// A text is shrunk to its rectangle when wider; below this share of its size it no longer reads as
// the size it was given.
constexpr float kMinShown = 0.8f;

const Image* PanelOf(const GameObject& obj) {
    for (const Transform* t = &obj.transform(); t; t = t->parent())
        if (const Image* img = t->gameObject().GetComponent<Image>()) return img;
    return nullptr;
}

// How far in from its left and right edges the inside of `panel` is over the rows [y0, y1]: a rounded
// corner or a circle takes more than the straight edge at rows near the top and bottom.
struct PanelShape {
    ImageShape shape = ImageShape::Rectangle;
    float cornerRadius = 0, outlineWidth = 0;
};

float InsetOver(const PanelShape& panel, const UiRect& box, float y0, float y1) {
    const float h = box.height(), w = box.width();
    float radius = 0;
    switch (panel.shape) {
        case ImageShape::RoundedRectangle:
            radius = std::min({panel.cornerRadius, h * 0.5f, w * 0.5f});
            break;
        case ImageShape::Circle:
            radius = std::min(w, h) * 0.5f;
            break;
        default:
            break;
    }
    float inset = panel.outlineWidth > 0 ? panel.outlineWidth : 0;
    if (panel.shape == ImageShape::Circle) inset += (w - 2 * radius) * 0.5f;
    // The row furthest into a corner: its distance past where the straight edge ends.
    const float cy = box.center().y;
    const float straight = h * 0.5f - radius;
    const float into = std::max(std::abs(y0 - cy), std::abs(y1 - cy)) - straight;
    if (radius > 0 && into > 0) {
        if (into >= radius) return w;  // past the panel's top or bottom: nothing fits
        inset += radius - std::sqrt(radius * radius - into * into);
    }
    return inset;
}

// Each text of the world, active or not, at each raster scale.
void ExpectEveryTextFits(GameFixture& game, const std::string& state) {
    Font* font = game.world().GetSystem<UiSystem>()->fonts().Default().get();
    ASSERT_NE(font, nullptr);
    std::vector<Text*> texts;
    for (GameObject* root : game.world().roots())
        root->GetComponentsInChildren(texts, /*includeInactive=*/true);
    ASSERT_GE(texts.size(), 10u);
    TextImage image;
    int measured = 0;
    for (const Text* text : texts) {
        if (text->text().empty()) continue;
        const auto* rect = text->GetComponent<RectTransform>();
        ASSERT_NE(rect, nullptr) << ObjectPath(text->gameObject());
        const Image* panel = PanelOf(text->gameObject());
        const UiRect area = panel ? panel->GetComponent<RectTransform>()->ScreenRect()
                                  : UiRect{{0, 0}, {float(kVirtualScreenWidth), float(kVirtualScreenHeight)}};
        for (int eighths = 1; eighths <= 8; ++eighths) {
            const float scale = float(eighths) / 8;
            const int pixels = RasterPixels(text->fontSize, scale);
            ASSERT_TRUE(TextRaster::Rasterise(*font, text->text(), pixels, LineAlignment::Center, image));
            const Vec2 texels(float(image.width), float(image.height));
            const UiRect at = TextScreenRect(*text, rect->Layout(), texels, pixels, scale);
            const UiRect ink = tether::testing::InkRect(image, at);
            ASSERT_LE(ink.min.x, ink.max.x) << ObjectPath(text->gameObject()) << " draws nothing";
            const float inset =
                kMargin + (panel ? InsetOver({panel->shape, panel->cornerRadius, panel->outlineWidth}, area,
                                             ink.min.y, ink.max.y)
                                 : 0);
            const std::string where = state + ": " + ObjectPath(text->gameObject()) + " \"" + text->text() +
                                      "\" at scale " + std::to_string(scale);
            const float slack = 0.5f / scale;  // half a window pixel
            EXPECT_GE(ink.min.x, area.min.x + inset - slack) << where << " (left edge)";
            EXPECT_LE(ink.max.x, area.max.x - inset + slack) << where << " (right edge)";
            const float natural = texels.x * float(text->fontSize) / float(pixels);
            EXPECT_GE(at.width(), natural * kMinShown - 0.5f) << where << " is squeezed to fit";
            ++measured;
        }
    }
    EXPECT_GE(measured, 8 * 10) << state;
}

// A late line level (the widest level number and a goal panel), with a purse of five digits.
void LoadLate(GameFixture& game, const char* level) {
    const int index = tether::testing::GameIndexOf(level);
    ASSERT_GE(index, 0) << level;
    ASSERT_TRUE(game.store().SetInt(game::LevelManager::kLevelKey, index).ok());
    ASSERT_TRUE(game.store().SetInt(UiFlowKit::kCoinsKey, 99999).ok());
    game.Load("Main");
    game.StepSeconds(0.5);
}

TEST(TextFit, EveryTextOfTheGameSceneFitsItsPanelWithAMarginAtEveryScale) {
    for (const char* level : {"line_14", "level_10"}) {
        GameFixture game;
        LoadLate(game, level);
        UiFlowKit* kit = UiFlowKit::Instance();
        ASSERT_NE(kit, nullptr);
        ExpectEveryTextFits(game, std::string(level) + ", game screen");
        UiFlowKit::AwardCoins(50, {});
        kit->ShowLevelCompleteScreen(3);
        ExpectEveryTextFits(game, std::string(level) + ", level complete");
        kit->ShowGameOverScreen();
        ExpectEveryTextFits(game, std::string(level) + ", game over");
    }
}

// The rule itself, on a made panel: a text as wide as its panel fails, one inside it passes; a rounded
// corner takes more room near the top than at the middle.
TEST(TextFit, TheInsetOfARoundedPanelGrowsIntoItsCorners) {
    PanelShape panel{ImageShape::RoundedRectangle, 40, 0};
    const UiRect box{{0, 0}, {400, 200}};
    EXPECT_FLOAT_EQ(InsetOver(panel, box, 80, 120), 0) << "the straight middle";
    EXPECT_NEAR(InsetOver(panel, box, 100, 190), 40 - std::sqrt(40.0f * 40 - 30 * 30), 1e-3f);
    EXPECT_GE(InsetOver(panel, box, 100, 201), 400) << "past the top";
    panel.shape = ImageShape::Circle;
    panel.outlineWidth = 10;
    EXPECT_NEAR(InsetOver(panel, box, 100, 100), 100 + 10, 1e-3f) << "a ring: its band and its side gaps";
}

}  // namespace

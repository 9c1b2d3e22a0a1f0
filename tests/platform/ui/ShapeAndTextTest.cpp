// Shape coverage for the image masks, and what a headless run does with labels.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "UiTestSupport.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/ShapeTextures.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/WorldText.h"

namespace tether {
namespace {

// Coverage is 1 inside, 0 outside and one half exactly on the edge. `radius` is the corner
// rounding and `outline` the band width, where 0 means a filled shape.
struct CoverageCase {
    const char* name;
    ImageShape shape;
    Vec2 size;
    float radius, outline;
    Vec2 point;  // from the centre, y up
    float coverage;
};

// Most points follow from simple geometry. A 100x100 box with radius 30 has its corner arc centred
// at (20, 20), and (48, 48) is 39.6 away, so it is cut. The ring's band runs from 40 to 50 out
// from the centre. A diamond's edge is where |x| + |y| = 50, so (25, 25) is on it. The 90-wide
// cross has arms 30 wide, which puts an arm's edge at y = 15.
TEST(ShapeCoverageTest, ShapesCoverWhatTheyShouldWithHalfCoveredEdges) {
    const CoverageCase cases[] = {
        {"rectangle inside", ImageShape::Rectangle, {100, 50}, 0, 0, {49, 24}, 1},
        {"rectangle edge", ImageShape::Rectangle, {100, 50}, 0, 0, {50, 0}, 0.5f},
        {"rectangle outside", ImageShape::Rectangle, {100, 50}, 0, 0, {0, 26}, 0},
        {"rounded corner cut", ImageShape::RoundedRectangle, {100, 100}, 30, 0, {48, 48}, 0},
        {"rounded straight edge kept", ImageShape::RoundedRectangle, {100, 100}, 30, 0, {49, 0}, 1},
        {"radius above half the side makes a pill",
         ImageShape::RoundedRectangle,
         {200, 100},
         500,
         0,
         {98, 48},
         0},
        {"circle centre", ImageShape::Circle, {100, 60}, 0, 0, {0, 0}, 1},
        {"circle fits the shorter side", ImageShape::Circle, {100, 60}, 0, 0, {40, 0}, 0},
        {"circle edge on the diagonal", ImageShape::Circle, {100, 100}, 0, 0, {35.3553f, 35.3553f}, 0.5f},
        {"ring hollow", ImageShape::Circle, {100, 100}, 0, 10, {0, 0}, 0},
        {"ring band", ImageShape::Circle, {100, 100}, 0, 10, {45, 0}, 1},
        {"ring inner edge", ImageShape::Circle, {100, 100}, 0, 10, {40, 0}, 0.5f},
        {"star centre", ImageShape::Star, {100, 100}, 0, 0, {0, 0}, 1},
        {"star upper point", ImageShape::Star, {100, 100}, 0, 0, {0, 40}, 1},
        {"star between the upper points", ImageShape::Star, {100, 100}, 0, 0, {35, 35}, 0},
        {"empty star hollow", ImageShape::Star, {100, 100}, 0, 6, {0, 0}, 0},
        // The triangle's box is centred: its point 43.3 above the centre, its base 43.3 below.
        {"triangle centre", ImageShape::Triangle, {100, 100}, 0, 0, {0, 0}, 1},
        {"triangle point", ImageShape::Triangle, {100, 100}, 0, 0, {0, 42}, 1},
        {"triangle point edge", ImageShape::Triangle, {100, 100}, 0, 0, {0, 43.301f}, 0.5f},
        {"triangle base corner", ImageShape::Triangle, {100, 100}, 0, 0, {48, -42}, 1},
        {"triangle beside the point", ImageShape::Triangle, {100, 100}, 0, 0, {30, 30}, 0},
        {"triangle under the base", ImageShape::Triangle, {100, 100}, 0, 0, {0, -46}, 0},
        {"diamond centre", ImageShape::Diamond, {100, 100}, 0, 0, {0, 0}, 1},
        {"diamond corner of the box cut", ImageShape::Diamond, {100, 100}, 0, 0, {30, 30}, 0},
        {"diamond tip", ImageShape::Diamond, {100, 100}, 0, 0, {48, 0}, 1},
        {"diamond edge", ImageShape::Diamond, {100, 100}, 0, 0, {25, 25}, 0.5f},
        {"cross arm", ImageShape::Cross, {90, 90}, 0, 0, {44, 0}, 1},
        {"cross corner cut", ImageShape::Cross, {90, 90}, 0, 0, {30, 30}, 0},
        {"cross arm edge", ImageShape::Cross, {90, 90}, 0, 0, {30, 15}, 0.5f},
    };
    // The loop goes on after a mismatch, and the name tells which shape and point failed.
    for (const CoverageCase& c : cases)
        EXPECT_NEAR(ShapeCoverage(c.shape, c.size, c.radius, c.outline, c.point), c.coverage, 1e-3f)
            << c.name;
}

// Both label types sit on one object and get the same numbers, so their formatting can't drift
// apart.
TEST(LabelTextTest, NumbersAreWrittenInDecimal) {
    World world;
    GameObject* o = world.CreateObject("Label");
    Text* text = o->AddComponent<Text>();
    WorldText* worldText = o->AddComponent<WorldText>();
    // INT32_MIN is the hard one: its magnitude, 2147483648, does not fit in an int32_t, so
    // formatting by negating the value would overflow. Zero must give "0" and not an empty text.
    for (int32_t v : {0, 7, -1, 999, INT32_MIN, INT32_MAX}) {
        text->SetNumber(v);
        worldText->SetNumber(v);
        EXPECT_EQ(text->text(), std::to_string(v));
        EXPECT_EQ(worldText->text(), std::to_string(v));
    }
}

// Headless: layout, text and taps work, nothing is rasterised or submitted.
class HeadlessUiTest : public test::UiWorldTest {
  protected:
    // The render system joins the world before the base SetUp runs, so it is already there for
    // whatever that sets up. The world owns it; `render` only borrows the pointer.
    void SetUp() override {
        render = world.AddSystem(std::make_unique<RenderSystem>());
        UiWorldTest::SetUp();
    }
    RenderSystem* render = nullptr;
};

TEST_F(HeadlessUiTest, LabelsKeepTheirTextWithoutRasterising) {
    Canvas* canvas = CreateCanvas(world, "Canvas", nullptr, 0);
    Text* label = CreateText(world, "Moves", &canvas->transform(), "12", 100, Color::White());
    // The world label stands on its own object, outside the canvas, so both kinds of text are
    // covered.
    WorldText* above = world.CreateObject("Above")->AddComponent<WorldText>();
    above->SetText("3");
    // Three frames give the first texts time to be drawn, if anything were going to draw them.
    Frame(3);
    // A changed text is the other occasion for rasterising, so it gets a frame of its own before
    // the counts are read.
    label->SetText("11");
    Frame();
    EXPECT_EQ(label->text(), "11");
    // Both counts cover the whole run: neither the first text nor the change was rasterised.
    EXPECT_EQ(label->raster().rasterCount(), 0);
    EXPECT_EQ(above->raster().rasterCount(), 0);
    EXPECT_EQ(ui->submittedCount(), 0);
    // Confirms the condition that the zero counts depend on; with a renderer that really draws,
    // they would prove nothing.
    EXPECT_TRUE(render->headless());
}

}  // namespace
}  // namespace tether

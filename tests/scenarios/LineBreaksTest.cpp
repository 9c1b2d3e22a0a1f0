// Chain breaks on the shipped line levels, played by scripted touches through the drag input: a line
// held across another base's line breaks it once, and a chain broken for its length comes back as
// the reset line in its links and its label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShippedLevels.h"
#include "game/LineLevel.h"
#include "game/chains/FakeChainManager.h"
#include "game/flow/GameController.h"
#include "game/objects/Handle.h"
#include "game/puzzle/ColorBase.h"
#include "platform/ui/WorldText.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;
using tether::testing::LevelPart;
using tether::testing::StartOneLevel;

namespace {

int LogCount(GameFixture& game, const std::string& prefix) {
    return game.log.CountStartingWith(prefix);
}

int Moves() {
    return GameController::Instance->movesCount;
}

// line_04: red's handle (-2, -2.3) dragged to the right across blue's resting line, x = 2 from z -3.2
// to -2.3.
class HeldCrossing : public ::testing::Test {
  protected:
    void SetUp() override {
        StartOneLevel(game, "line_04");
        game.Step(40);
        moves = Moves();
        touches.Down(-2, -2.3f);
        touches.DragLine(-2, -2.3f, 3, -2.75f, 40);
        // The handle follows the finger by velocity: it reaches blue's line a few frames later.
        for (int i = 0; i < 60 && LogCount(game, "Intersection Point : ") == 0; ++i) game.Step();
        ASSERT_EQ(LogCount(game, "Intersection Point : "), 1) << "red's line crossed blue's";
        ASSERT_EQ(Moves(), moves - 1);
    }
    // Blue's line as it rests: its base to its handle's start.
    std::vector<Vec3> BlueAtRest() {
        const game::Handle& h = LevelPart<game::Handle>(game, "Base_blue/Handle");
        return {blue().transform().position(), h.initialPosition};
    }
    ColorBase& blue() { return LevelPart<ColorBase>(game, "Base_blue"); }

    GameFixture game;
    tether::testing::line::LineLevel touches{game};
    int moves = 0;
};

TEST_F(HeldCrossing, AFingerHeldOnTheFarSideBreaksTheCrossedLineOnce) {
    game.Step(120);  // the finger rests: a drag step every frame
    EXPECT_EQ(LogCount(game, "Intersection Point : "), 1);
    EXPECT_EQ(Moves(), moves - 1);
    EXPECT_FALSE(GameController::Instance->alreadyFailed);
    EXPECT_EQ(blue().GetLinePoints(), BlueAtRest());
    touches.Up(3, -2.75f);
    EXPECT_EQ(Moves(), moves - 1);
}

TEST_F(HeldCrossing, ASlowDragAlongTheCrossedLineBreaksItOnceUntilTheLinesComeApart) {
    // Along blue's line, on its far side, and back: red's line crosses it all the way.
    touches.DragLine(3, -2.75f, 2.3f, -3.0f, 60);
    touches.DragLine(2.3f, -3.0f, 2.3f, -2.5f, 60);
    EXPECT_EQ(LogCount(game, "Intersection Point : "), 1);
    EXPECT_EQ(Moves(), moves - 1);
    // Back to blue's left: the two lines come apart; a new crossing breaks blue again.
    touches.DragLine(2.3f, -2.5f, 1.2f, -2.5f, 30);
    game.Step(20);
    EXPECT_EQ(LogCount(game, "Intersection Point : "), 1);
    touches.DragLine(1.2f, -2.5f, 3, -2.75f, 30);
    game.Step(20);
    EXPECT_EQ(LogCount(game, "Intersection Point : "), 2);
    EXPECT_EQ(Moves(), moves - 2);
    game.Step(60);
    EXPECT_EQ(Moves(), moves - 2);
}

TEST_F(HeldCrossing, TheCrossedBaseDraggedAcrossTheOtherLineBreaksItOnce) {
    touches.Up(3, -2.75f);
    game::Handle& red = LevelPart<game::Handle>(game, "Base_red/Handle");
    ASSERT_GT(red.transform().position().x, 2) << "red rests beyond blue's line";
    // Blue's handle picked up and moved a little: its line crosses red's, and red breaks, once.
    touches.Down(2, -2.3f);
    touches.DragLine(2, -2.3f, 2.1f, -2.1f, 20);
    game.Step(30);
    EXPECT_EQ(LogCount(game, "Intersection Point : "), 2);
    EXPECT_EQ(Moves(), moves - 2);
    EXPECT_EQ(red.transform().position(), red.initialPosition);
    touches.Up(2.1f, -2.1f);
    EXPECT_EQ(Moves(), moves - 2);
}

// line_02: the red handle dragged up-left into the block's corner, then swept fast to the right past
// its length: after the break the links, the line and the label all show the reset line.
TEST(LengthBreak, TheChainLinksAndLabelShowTheResetLine) {
    GameFixture game;
    StartOneLevel(game, "line_02");
    game.Step(40);
    tether::testing::line::LineLevel touches{game};
    ColorBase& red = LevelPart<ColorBase>(game, "Base_red");
    const game::Handle& handle = LevelPart<game::Handle>(game, "Base_red/Handle");
    const int moves = Moves();
    touches.Down(-0.5f, -2.3f);
    touches.DragLine(-0.5f, -2.3f, -3, 1.2f, 30);
    game.Step(20);  // past the block's left end; the sweep right wraps its corner
    touches.DragLine(-3, 1.2f, 6.5f, 1.2f, 4);
    ASSERT_EQ(Moves(), moves - 1) << "the chain broke for its length";
    game.Step(10);
    const std::vector<Vec3> reset{red.transform().position(), handle.initialPosition};
    EXPECT_EQ(handle.transform().position(), handle.initialPosition);
    EXPECT_EQ(red.GetLinePoints(), reset);
    EXPECT_EQ(red.line->positions(), reset);
    // Every link lies on the reset line.
    const Transform& links = LevelPart<FakeChainManager>(game, "Base_red/Chain").linksParent->transform();
    ASSERT_GT(links.childCount(), 0u);
    for (size_t i = 0; i < links.childCount(); ++i) {
        const Vec3 p = links.GetChild(i)->position();
        EXPECT_NEAR(p.x, reset[0].x, 1e-3f) << "link " << i;
        EXPECT_GE(p.z, reset[0].z - 1e-3f) << "link " << i;
        EXPECT_LE(p.z, reset[1].z + 1e-3f) << "link " << i;
    }
    GameObject* labels = game.world().Find("ChainLengthDisplays/Labels");
    ASSERT_NE(labels, nullptr);
    ASSERT_EQ(labels->transform().childCount(), 1u);
    EXPECT_EQ(labels->transform().GetChild(0)->gameObject().GetComponent<WorldText>()->text(), "9");
}

}  // namespace

// A blocked turn on a shipped level, as the player sees it: the piece back at its exact pose, a bold
// marker pulsing at the contact, and the move counter flashing red and back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/feedback/StrikeFeedback.h"
#include "game/flow/GameController.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"
#include "ShippedLevels.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

TEST(StrikeFeedback, ABlockedTurnPulsesTheMarkerAndFlashesTheCounter) {
    GameFixture game;
    // level_04: the bar, turned first, strikes the corner
    ASSERT_TRUE(game.store().SetInt("LEVEL", tether::testing::GameIndexOf("level_04")).ok());
    game.Load("Main");
    game.StepSeconds(0.5);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    GameObject* bar = game.world().Find("LevelManager/Level/Shapes/Shape_Bar");
    ASSERT_NE(bar, nullptr);
    const Vec3 pose = bar->transform().position();
    const Quat turn = bar->transform().rotation();
    Image* marker = gc->collisionImage.Get();
    Text* counter = gc->movesText.Get();
    ASSERT_TRUE(marker && counter);
    const Color resting = counter->color;

    const Vec3 pivot = game.world().Find("LevelManager/Level/Holders/Holder_Bar")->transform().position();
    game.TapGround(pivot.x, pivot.z);
    for (int i = 0; i < 30 && game.Plays("general_2_strike") == 0; ++i) game.Step();
    ASSERT_EQ(game.Plays("general_2_strike"), 1);
    game.Step();
    // Back where it was, to float rounding (the pose is stored through the holder's frame).
    EXPECT_LT(glm::length(bar->transform().position() - pose), 1e-5f);
    EXPECT_GT(std::fabs(glm::dot(bar->transform().rotation(), turn)), 1 - 1e-6f);

    // Bold: a quarter of the screen's width at its peak, a thick ring.
    ASSERT_TRUE(marker->gameObject().activeInHierarchy());
    EXPECT_GE(RectOf(*marker).sizeDelta.x * StrikeFeedback::kMarkerPeakScale, 270.0f);
    EXPECT_GE(marker->outlineWidth, 20.0f);
    // Animated: the marker's scale throbs, and the counter turns red and back.
    float minScale = 10, maxScale = 0, reddest = 0;
    int turns = 0;
    float last = marker->transform().localScale().x, lastStep = 0;
    for (int f = 0; f < 50; ++f) {
        game.Step();
        const float s = marker->transform().localScale().x;
        minScale = std::min(minScale, s);
        maxScale = std::max(maxScale, s);
        if ((s - last) * lastStep < 0) ++turns;
        if (s != last) lastStep = s - last;
        last = s;
        reddest = std::max(reddest, counter->color.r - counter->color.g);
    }
    EXPECT_LT(minScale, 0.8f);
    EXPECT_GT(maxScale, 1.2f);
    EXPECT_GE(turns, 3) << "a pulse, not a single growth";
    EXPECT_GT(reddest, 0.5f) << "the counter flashed red";
    game.StepSeconds(0.5);
    EXPECT_FALSE(marker->gameObject().activeInHierarchy()) << "hidden a second after the hit";
    EXPECT_EQ(counter->color, resting) << "the counter ends on its own colour";
    EXPECT_EQ(counter->transform().localScale(), Vec3(1));
}

// Two strikes in a row: the second starts from the counter's own colour, not from the first flash.
TEST(StrikeFeedback, ASecondStrikeDuringAFlashEndsOnTheRestingColourToo) {
    GameFixture game;
    game.Load("Main");
    game.StepSeconds(0.5);
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    Text* counter = gc->movesText.Get();
    const Color resting = counter->color;
    gc->CollideObjectHit(Vec3(0));
    game.Step(6);
    ASSERT_NE(counter->color, resting) << "mid-flash";
    gc->CollideObjectHit(Vec3(0.5f, 0, 0.5f));
    game.StepSeconds(1.2);
    EXPECT_EQ(counter->color, resting);
    EXPECT_EQ(counter->transform().localScale(), Vec3(1));
}

}  // namespace

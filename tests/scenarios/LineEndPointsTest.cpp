// End points and their doors on line_04 played by scripted touches, in a copy whose blue ring is red
// too: two rings of one colour, so that an end point one ring frees can be taken by the other, and
// (with the second ring's end point moved beside the first) two matching end points lie in reach of
// one let-go.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "ShippedLevels.h"
#include "game/LineLevel.h"
#include "game/flow/GameController.h"
#include "game/objects/DoorMechanic.h"
#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/puzzle/ColorBase.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;
using tether::testing::LevelPart;

namespace {

// line_04 with Base_blue's ring in red; with `sideBySide`, Base_red's end point moved from (2, 2.8) to
// (-0.5, 0.6), 0.8 from Base_blue's at (-1.3, 0.6). Base_blue's end point opens DoorBlue, Base_red's
// DoorRed.
void StartTwoRedRings(GameFixture& game, bool sideBySide) {
    nlohmann::json level = nlohmann::json::parse(tether::testing::ReadSource("assets/levels/line_04.json"));
    for (nlohmann::json& group : level["children"]) {
        if (group["name"] == "Base_blue")
            for (nlohmann::json& c : group["components"])
                if (c["type"] == "ColorBase") c["baseMaterial"] = "Base_red";
        if (group["name"] == "Base_red" && sideBySide)
            for (nlohmann::json& child : group["children"])
                if (child["name"] == "EndPoint") child["position"] = {1.5, -0.33, 3.8};
    }
    game.AddFile("levels/line_04_two_red.json", level.dump());
    tether::testing::StartOneLevel(game, "line_04_two_red");
    game.Step(40);
}

int Moves() {
    return GameController::Instance->movesCount;
}

// A drag through ground points at about 3 units a second, resting 15 frames on the last before the
// finger lifts.
void Drag(GameFixture& game, const std::vector<Vec2>& path) {
    tether::testing::line::LineLevel(game).DragThrough(path, 3, 15);
}

// Whether the door's panel rests at its open place (0.6 s after the last change, past its tweens).
bool Open(GameFixture& game, const std::string& door) {
    const DoorMechanic& d = LevelPart<DoorMechanic>(game, door);
    return glm::length(d.doorToOpen->transform().localPosition() - d.openDirection) < 1e-3f;
}
bool Shut(GameFixture& game, const std::string& door) {
    const DoorMechanic& d = LevelPart<DoorMechanic>(game, door);
    return glm::length(d.doorToOpen->transform().localPosition() - d.initialPos) < 1e-3f;
}

TEST(EndPointDoors, APickUpAfterValidSpendsAMoveClosesTheDoorAndFreesTheEndPointForAnotherRing) {
    GameFixture game;
    StartTwoRedRings(game, false);
    ColorBase& first = LevelPart<ColorBase>(game, "Base_blue");
    ColorBase& second = LevelPart<ColorBase>(game, "Base_red");
    EndPoint& end = LevelPart<EndPoint>(game, "Base_blue/EndPoint");
    ASSERT_TRUE(ColorsEqual(first.GetColor(), second.GetColor()));
    const int moves = Moves();
    Drag(game, {{2, -2.3f}, {-1.3f, 0.6f}});
    game.StepSeconds(0.6);
    ASSERT_TRUE(first.IsValid());
    ASSERT_EQ(Moves(), moves - 1);
    EXPECT_TRUE(Open(game, "DoorBlue"));
    // Picked up and put aside, clear of the other ring's way.
    Drag(game, {{-1.3f, 0.6f}, {1.0f, -1.0f}});
    game.StepSeconds(0.6);
    EXPECT_FALSE(first.IsValid());
    EXPECT_EQ(Moves(), moves - 2);
    EXPECT_FALSE(end.isOccupied);
    EXPECT_TRUE(Shut(game, "DoorBlue"));
    // The other red ring takes the freed end point, and the door opens for it.
    Drag(game, {{-2, -2.3f}, {-1.3f, 0.4f}});
    game.StepSeconds(0.6);
    EXPECT_TRUE(end.isOccupied);
    EXPECT_EQ(end.associatedEndPoint.Get(), &second);
    EXPECT_EQ(second.endPoint.Get(), &end.gameObject());
    EXPECT_TRUE(Open(game, "DoorBlue"));
}

TEST(EndPointDoors, TwoMatchingFreeEndPointsInReachAreBothTakenAndBothDoorsOpen) {
    GameFixture game;
    StartTwoRedRings(game, true);
    ColorBase& first = LevelPart<ColorBase>(game, "Base_blue");
    EndPoint& own = LevelPart<EndPoint>(game, "Base_blue/EndPoint");
    EndPoint& other = LevelPart<EndPoint>(game, "Base_red/EndPoint");
    ASSERT_TRUE(Shut(game, "DoorBlue") && Shut(game, "DoorRed"));
    Drag(game, {{2, -2.3f}, {-0.9f, 0.6f}});
    game.StepSeconds(0.6);
    EXPECT_TRUE(own.isOccupied);
    EXPECT_TRUE(other.isOccupied);
    EXPECT_EQ(own.associatedEndPoint.Get(), &first);
    EXPECT_EQ(other.associatedEndPoint.Get(), &first);
    EXPECT_TRUE(Open(game, "DoorBlue"));
    EXPECT_TRUE(Open(game, "DoorRed"));
    // The handle sits on the end point found last, which the base now holds.
    const Vec3 handle = LevelPart<game::Handle>(game, "Base_blue/Handle").transform().position();
    const Vec3 held = first.endPoint->transform().position();
    EXPECT_EQ(Vec2(handle.x, handle.z), Vec2(held.x, held.z));
}

}  // namespace

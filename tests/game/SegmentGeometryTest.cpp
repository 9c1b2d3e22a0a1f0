// The ground-plane geometry under the line puzzle: the one crossing routine with its 0.1 tolerance,
// and the obstacle's outline placed in the world and tested against lines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/objects/Obstacle.h"
#include "game/puzzle/LineIntersection.h"
#include "platform/core/World.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/render/MeshRenderer.h"

using namespace tether;
using namespace tether::game;

namespace {

struct CrossCase {
    std::string name;
    Line a, b;
    bool crosses;
    Vec2 at{0, 0};
};

TEST(SegmentGeometry, CrossingsOfTheTableWithTheToleranceOfTheGame) {
    const double nan = std::nan("");
    const std::vector<CrossCase> cases = {
        {"diagonals cross in the middle", {0, 0, 2, 2}, {0, 2, 2, 0}, true, {1, 1}},
        {"horizontal and vertical", {0, 0, 2, 0}, {1, -1, 1, 1}, true, {1, 0}},
        {"vertical first, horizontal second", {1, -1, 1, 1}, {0, 0, 2, 0}, true, {1, 0}},
        {"x extent below 0.1 counts as vertical at its first x",
         {1, -1, 1.05, 1},
         {0, 0, 2, 0},
         true,
         {1, 0}},
        {"the near-vertical one second", {0, 0, 2, 0}, {1, -1, 1.05, 1}, true, {1, 0}},
        {"overlapping collinear segments", {0, 0, 2, 2}, {1, 1, 3, 3}, false},
        {"parallel sloped segments", {0, 0, 2, 1}, {0, 1, 2, 2}, false},
        {"both x extents below 0.1, crossing", {1, -1, 1.05, 1}, {0.98, 1, 1.07, -1}, false},
        {"both z extents below 0.1, crossing", {-1, 1, 1, 1.05}, {-1, 1.06, 1, 0.98}, false},
        {"touching at an end point", {0, 0, 1, 1}, {1, 1, 2, 0}, true, {1, 1}},
        {"crossing of the lines outside the first segment", {0, 0, 1, 1}, {0, 4, 4, 0}, false},
        {"crossing of the lines outside the second segment", {0, 4, 4, 0}, {0, 0, 1, 1}, false},
        {"undefined coordinates", {nan, 0, 2, 2}, {0, 2, 2, 0}, false},
    };
    for (const CrossCase& c : cases) {
        Vec2 p(-7, -7);
        EXPECT_EQ(LineIntersection::FindIntersection(c.a, c.b, p, LineIntersection::kTolerance), c.crosses)
            << c.name;
        // The point is the crossing when there is one, else cleared to (0, 0).
        EXPECT_NEAR(p.x, c.at.x, 1e-6) << c.name;
        EXPECT_NEAR(p.y, c.at.y, 1e-6) << c.name;
    }
    EXPECT_EQ(LineIntersection::kTolerance, 0.10000000149011612);
}

TEST(SegmentGeometry, InsideLineIncludesBoundsInEitherOrder) {
    const Line forward(0, 0, 2, 1), backward(2, 1, 0, 0);
    for (const Line& l : {forward, backward}) {
        EXPECT_TRUE(LineIntersection::IsInsideLine(l, 0, 0));
        EXPECT_TRUE(LineIntersection::IsInsideLine(l, 2, 1));
        EXPECT_TRUE(LineIntersection::IsInsideLine(l, 1, 0.5));
        EXPECT_FALSE(LineIntersection::IsInsideLine(l, 2.0000001, 1));
        EXPECT_FALSE(LineIntersection::IsInsideLine(l, 1, -1e-9));
        EXPECT_FALSE(LineIntersection::IsInsideLine(l, std::nan(""), 0.5));
    }
}

TEST(SegmentGeometry, LineTakesWorldXAndZOfItsPoints) {
    const Line l(Vec3(1.5f, 9, -2), Vec3(-3, -4, 0.25f));
    EXPECT_EQ(l.x1, 1.5);
    EXPECT_EQ(l.y1, -2.0);
    EXPECT_EQ(l.x2, -3.0);
    EXPECT_EQ(l.y2, 0.25);
}

// An obstacle built in code: outline, renderer with its authored colour, pose.
class ObstacleOutline : public ::testing::Test {
  protected:
    Obstacle& Make(std::vector<Vec2> points, Vec3 position, float yaw, Vec3 scale) {
        GameObject* o = world.CreateObject("Obstacle");
        o->transform().SetPosition(position);
        o->transform().SetLocalEulerAngles(Vec3(0, yaw, 0));
        o->transform().SetLocalScale(scale);
        o->AddComponent<PolygonCollider2D>()->points = std::move(points);
        o->AddComponent<MeshRenderer>()->SetMaterial(Material("Authored", kAuthored));
        auto* obstacle = o->AddComponent<Obstacle>();
        obstacle->normalColor = Color(0, 1, 0, 1);
        obstacle->errorColor = Color(1, 0, 1, 1);
        world.Step(1.0 / 60.0);  // scene start: the obstacle finds its outline and renderer
        return *obstacle;
    }
    static Color Shown(Obstacle& o) { return o.renderer->material().GetColor(Material::kMainColor); }

    static constexpr Color kAuthored{0.3f, 0.3f, 0.3f, 1};
    World world;
};

TEST_F(ObstacleOutline, PointsAreScaledTurnedByYawAndMovedToThePosition) {
    Obstacle& turned = Make({{1, 0}}, Vec3(0), 90, Vec3(1));
    const Vec3 a = turned.GetCorrectedColliderPoints().at(0);
    EXPECT_NEAR(a.x, 0, 1e-5);
    EXPECT_NEAR(a.z, -1, 1e-5);
    Obstacle& scaled = Make({{0, 1}, {1, 0}}, Vec3(5, 2, -1), 0, Vec3(2, 3, 4));
    const std::vector<Vec3>& q = scaled.GetCorrectedColliderPoints();
    ASSERT_EQ(q.size(), 2u);
    // The second polygon coordinate is laid onto z and scaled by the local y scale; heights drop.
    EXPECT_NEAR(q[0].x, 5, 1e-5);
    EXPECT_NEAR(q[0].z, 2, 1e-5);
    EXPECT_EQ(q[0].y, 2.0f);
    EXPECT_NEAR(q[1].x, 7, 1e-5);
    EXPECT_NEAR(q[1].z, -1, 1e-5);
    // The points follow the obstacle and its outline when either changes.
    scaled.transform().SetPosition(Vec3(0, 0, 0));
    EXPECT_NEAR(scaled.GetCorrectedColliderPoints().at(1).x, 2, 1e-5);
    scaled.GetComponent<PolygonCollider2D>()->points[1] = Vec2(3, 0);
    EXPECT_NEAR(scaled.GetCorrectedColliderPoints().at(1).x, 6, 1e-5);
}

TEST_F(ObstacleOutline, CrossingColoursTheObstacleAndTheClosingEdgeIsNeverTested) {
    Obstacle& square = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, Vec3(0), 0, Vec3(1));
    EXPECT_EQ(Shown(square), kAuthored) << "an obstacle shows its authored colour until the first test";
    // Through the edge (0,0)-(1,0), at any height.
    EXPECT_TRUE(square.IsCrossed({Vec3(0.5f, 3, -1), Vec3(0.5f, 3, 0.5f)}));
    EXPECT_EQ(Shown(square), Color(1, 0, 1, 1));
    // Through the left edge only, which closes the outline.
    EXPECT_FALSE(square.IsCrossed({Vec3(-1, 0, 0.5f), Vec3(0.5f, 0, 0.5f)}));
    EXPECT_EQ(Shown(square), Color(0, 1, 0, 1));
    // The second segment of a three-point line crosses the right edge.
    EXPECT_TRUE(square.IsCrossed({Vec3(3, 0, 3), Vec3(2, 0, 0.5f), Vec3(0.5f, 0, 0.6f)}));
    // Degenerate lines give false and the normal colour.
    EXPECT_FALSE(square.IsCrossed({Vec3(0.5f, 0, -1)}));
    EXPECT_FALSE(square.IsCrossed({}));
    EXPECT_EQ(Shown(square), Color(0, 1, 0, 1));
}

TEST_F(ObstacleOutline, OutlineOfFewerThanTwoPointsIsNeverCrossed) {
    Obstacle& dot = Make({{0, 0}}, Vec3(0), 0, Vec3(1));
    EXPECT_FALSE(dot.IsCrossed({Vec3(-1, 0, 0), Vec3(1, 0, 0)}));
}

}  // namespace

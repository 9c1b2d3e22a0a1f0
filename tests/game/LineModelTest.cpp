// The colour base's line over the line test level, headless with real physics: the two-point start,
// wrapping with the probe sweep, unwrapping with the side test, the length limit and the line's
// colour. Handles are moved along paths of ground points with the calls the handle makes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LineLevel.h"
#include "platform/physics/SphereCollider.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::line;
using tether::testing::GameFixture;

namespace {

class LineModel : public LineLevelTest {
  protected:
    // Every line update leaves the line renderer holding exactly the line's points.
    void ExpectRendererMatches(const std::string& colour) {
        ColorBase& b = level.Base(colour);
        EXPECT_EQ(b.line->positions(), b.GetLinePoints()) << colour;
    }
};

TEST_F(LineModel, StartsStraightAndTheBaseHasSetUpItsEndPointHandleAndColours) {
    for (const std::string colour : {"Red", "Blue", "Yellow", "Green", "Purple", "Orange"}) {
        ColorBase& b = level.Base(colour);
        game::Handle& h = level.HandleOf(colour);
        ASSERT_EQ(Points(colour).size(), 2u) << colour;
        EXPECT_EQ(Points(colour)[0], b.transform().position()) << colour;
        EXPECT_EQ(Points(colour)[1], h.transform().position()) << colour;
        ExpectRendererMatches(colour);
        EXPECT_EQ(b.otherBases.size(), 5u) << colour;
        EXPECT_EQ(b.obstacles.size(), 4u) << colour;
        // The end point is 1.2 times its authored (unit) scale and records the base's colour.
        EXPECT_EQ(level.Object(colour + "/EndPoint").transform().localScale(), Vec3(1.2f)) << colour;
        EXPECT_EQ(level.EndOf(colour).thisColor, b.baseMaterial->color()) << colour;
        EXPECT_EQ(b.GetColor(), b.baseMaterial->color()) << colour;
        // The handle replaces its authored scale and shrinks only its last trigger sphere.
        EXPECT_EQ(h.transform().localScale(), Vec3(1.37f)) << colour;
        std::vector<SphereCollider*> spheres;
        h.gameObject().GetComponents(spheres);
        ASSERT_EQ(spheres.size(), 2u);
        EXPECT_EQ(spheres[0]->radius, 0.3f);
        EXPECT_FLOAT_EQ(spheres[1]->radius, 1.1f / 2.2f);
        EXPECT_EQ(h.handleCollider.Get(), spheres[1]);
        // Torus, end point, line and handle draw the base's material, each through a copy of its own.
        for (Renderer* r :
             {static_cast<Renderer*>(b.torusRenderer.Get()), static_cast<Renderer*>(b.endPointRenderer.Get()),
              static_cast<Renderer*>(b.line.Get()), static_cast<Renderer*>(h.renderer.Get())}) {
            EXPECT_TRUE(r->hasOwnMaterial()) << colour;
            EXPECT_EQ(DrawnColour(*r), b.baseMaterial->color()) << colour;
        }
    }
}

TEST_F(LineModel, FirstBendIsOutsideTheFirstTouchDuringTheSwing) {
    game::Handle& h = level.HandleOf("Red");
    level.Place(h, -7, 1);
    ASSERT_EQ(Points("Red").size(), 2u) << "the swing to the left passes the block";
    // One update swings the line from (-7, 1) to (-2, 1) across the block's top-left corner (-4.5, -0.5).
    level.Place(h, -2, 1);
    const std::vector<Vec3>& p = Points("Red");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[2], At(-2, 1)) << "the handle stays last";
    ExpectRendererMatches("Red");
    // The bend lies 0.2 out from the touch point, away from the block's centre, at the line's height:
    // stepping 0.2 back toward the centre lands on the block's left face near that corner.
    const Vec3 centre = level.Object("Obstacles/RedBlock").transform().position();
    const Vec3 touch = p[1] - 0.2f * glm::normalize(p[1] - centre);
    EXPECT_EQ(p[1].y, kLineY);
    EXPECT_NEAR(touch.x, -4.5f, 1e-3f);
    EXPECT_GT(touch.z, -0.5f - 0.15f)
        << "the first probe that touches is within one probe step of the corner";
    EXPECT_LE(touch.z, -0.5f);
    EXPECT_EQ(level.Base("Red").lastObstacle.Get(), &level.Object("Obstacles/RedBlock"));
}

TEST_F(LineModel, UnwrapsInTheBendsQuadrantButKeepsTheBendWhenTheHandleIsLevelWithTheObstacle) {
    // The bend sits up and to the left of the block's centre (-4, -1). Each row: a point level with
    // the centre (bend kept), then the same point a hair into the quadrant (bend removed). Every
    // point has a clear line from the base.
    struct Row {
        const char* name;
        Vec2 level, inside;
    };
    const Row rows[] = {{"level in x", {-4, 5}, {-4.01f, 5}}, {"level in z", {-6, -1}, {-6, -0.99f}}};
    for (const Row& row : rows) {
        GameFixture fresh;
        LineLevel l(fresh);
        ASSERT_TRUE(l.Start());
        game::Handle& h = l.HandleOf("Red");
        l.Place(h, -7, 1);
        l.Place(h, -2, 1);
        const std::vector<Vec3>& p = l.Base("Red").GetLinePoints();
        ASSERT_EQ(p.size(), 3u) << row.name;
        const Vec3 bend = p[1];
        l.Place(h, row.level.x, row.level.y);
        ASSERT_EQ(p.size(), 3u) << row.name << ": a coordinate equal to the obstacle's keeps the bend";
        EXPECT_EQ(p[1], bend) << row.name;
        l.Place(h, row.inside.x, row.inside.y);
        ASSERT_EQ(p.size(), 2u) << row.name;
        EXPECT_EQ(p[1], At(row.inside.x, row.inside.y)) << row.name;
    }
}

TEST_F(LineModel, FastOneFrameDragAcrossAThinWallWrapsWhenAProbeSeesIt) {
    // From (1.5, 0) to (4.5, 0) the line swings across the thin wall at x = 3 without touching it at
    // either end: only probes in between see it.
    ColorBase& blue = level.Base("Blue");
    game::Handle& h = level.HandleOf("Blue");
    blue.detectionSteps = 2;
    level.Place(h, 4.5f, 0);
    EXPECT_EQ(Points("Blue").size(), 2u) << "two probes are the two ends only";
    level.Place(h, 1.5f, 0);
    ASSERT_EQ(Points("Blue").size(), 2u);
    blue.detectionSteps = 20;
    level.Place(h, 4.5f, 0);
    const std::vector<Vec3>& p = Points("Blue");
    ASSERT_EQ(p.size(), 3u);
    EXPECT_NEAR(p[1].x, 3.0f, 0.3f);
    EXPECT_GT(p[1].z, -2.6f - 0.25f);
    EXPECT_LT(p[1].z, -1.4f + 0.25f);
    EXPECT_EQ(p[2], At(4.5f, 0));
}

TEST_F(LineModel, TwoWrappedObstaclesUnwrapTheOlderBendAgainstTheNewerObstaclesPosition) {
    game::Handle& h = level.HandleOf("Red");
    ColorBase& red = level.Base("Red");
    GameObject& block = level.Object("Obstacles/RedBlock");
    GameObject& post = level.Object("Obstacles/RedPost");
    level.Place(h, -7, 1);
    level.Place(h, -2, 1);  // the block
    level.Place(h, 0, 6);   // then the post
    const std::vector<Vec3>& p = Points("Red");
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(red.lastObstacle.Get(), &post);
    EXPECT_LT(glm::length(p[2] - post.transform().position()), 0.6f);
    const Vec3 older = p[1];
    level.Place(h, -3, 6);  // back into the newer bend's quadrant around the post
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], older);
    EXPECT_EQ(red.lastObstacle.Get(), &post) << "only a new bend changes the obstacle tested against";
    // (-6, 4) is in the older bend's quadrant around the block but not around the post: kept.
    level.Place(h, -6, 4);
    ASSERT_EQ(p.size(), 3u);
    // (-1.5, 2) is in its quadrant around the post but not around the block: removed.
    const Vec3 b = block.transform().position();
    ASSERT_FALSE((-1.5f < b.x) == (older.x < b.x));
    level.Place(h, -1.5f, 2);
    EXPECT_EQ(p.size(), 2u);
}

TEST_F(LineModel, LengthLimitAllowsExactlyTheMaximumAndAnOverLongMoveBreaksTheChain) {
    ColorBase& green = level.Base("Green");  // base (10, 10), maxChainLength 5
    ASSERT_EQ(green.maxChainLength, 5.0f);
    struct Row {
        Vec3 target;
        bool tooLong;
    };
    const Row rows[] = {{At(13, 14), false},     {At(13.001f, 14), true}, {At(10, 15), false},
                        {At(10, 15.001f), true}, {At(10, 10), false},     {At(7, 6), false}};
    for (const Row& r : rows)
        EXPECT_EQ(green.WillReachMaxLength(r.target), r.tooLong) << r.target.x << ", " << r.target.z;

    // A refused move: the chain breaks, a move is spent, the handle is back where it started, at
    // rest and visible, and the break sounds.
    game::Handle& h = level.HandleOf("Green");
    const Vec3 start = h.initialPosition;
    level.Place(h, 11, 13);
    const int moves = level.Moves();
    game.audio().ClearRecording();
    h.MoveTo(At(10, 15.5f));
    EXPECT_EQ(level.Moves(), moves - 1);
    EXPECT_EQ(h.transform().position(), start);
    EXPECT_EQ(h.targetPosition, start);
    EXPECT_TRUE(h.rig->isKinematic);
    EXPECT_TRUE(h.renderer->enabled());
    EXPECT_EQ(Points("Green"), (std::vector<Vec3>{green.transform().position(), start}));
    int breaks = 0;
    for (const PlayRecord& r : game.audio().recording())
        if (r.clipName == "chain_break") {
            ++breaks;
            EXPECT_GE(r.pitch, 1.0f);
            EXPECT_LE(r.pitch, 1.1f);
        }
    EXPECT_EQ(breaks, 1);
    // An accepted move takes the target whole and does not spend.
    h.MoveTo(At(12, 13));
    EXPECT_EQ(h.targetPosition, At(12, 13));
    EXPECT_EQ(level.Moves(), moves - 1);
}

// The chain breaks where the handle was last sent: the link nearest the last accepted target vanishes
// at once, not the one nearest the refused target (behind the base) nor the handle's start.
TEST_F(LineModel, ARefusedMoveBreaksTheChainAtTheLastAcceptedTarget) {
    game::Handle& h = level.HandleOf("Green");  // base (10, 10), maxChainLength 5
    level.Place(h, 11, 13);
    game.Step(10);  // the links grow along the line, one a frame
    ASSERT_EQ(h.targetPosition, At(11, 13));
    h.MoveTo(At(10, 4.5f));  // 5.5 from the base: refused
    ASSERT_EQ(h.transform().position(), h.initialPosition) << "the chain broke";
    game.Step(2);  // the break link fades within one frame, the others over 1 s
    GameObject* broken = nullptr;
    const Transform& chain = level.Object("Green/Chain").transform();
    for (size_t i = 0; i < chain.childCount(); ++i)
        if (chain.GetChild(i)->gameObject().name() == FakeChainManager::kBrokenLinksName)
            broken = &chain.GetChild(i)->gameObject();
    ASSERT_NE(broken, nullptr);
    const Transform& links = broken->transform();
    ASSERT_GE(links.childCount(), 5u);
    int gone = -1;
    float nearest = 1e9f, gap = 0;
    for (size_t i = 0; i < links.childCount(); ++i) {
        const Transform& link = *links.GetChild(i);
        if (link.gameObject().GetComponent<Renderer>()->material().color().a == 0.0f) {
            EXPECT_EQ(gone, -1) << "one link vanishes at once";
            gone = int(i);
            gap = glm::distance(Vec2(link.position().x, link.position().z), Vec2(11, 13));
        }
        nearest = std::min(nearest, glm::distance(Vec2(link.position().x, link.position().z), Vec2(11, 13)));
    }
    ASSERT_GE(gone, 0);
    EXPECT_EQ(gap, nearest);
    EXPECT_LT(gap, 1.0f);
}

TEST_F(LineModel, LineIsRedWhileItCrossesAnObstacleOutlineAndItsOwnColourAfter) {
    // The slab's collider is not on the obstacle layer: the line crosses its outline without wrapping.
    ColorBase& purple = level.Base("Purple");
    game::Handle& h = level.HandleOf("Purple");
    const Color own = purple.baseMaterial->color();
    level.Place(h, 12, 13.5f);
    EXPECT_EQ(Points("Purple").size(), 2u);
    EXPECT_EQ(DrawnColour(*purple.line), Color(1, 0, 0, 1));
    EXPECT_EQ(DrawnColour(*level.ObstacleNamed("PurpleSlab").renderer),
              level.ObstacleNamed("PurpleSlab").errorColor);
    level.Place(h, 10.5f, 13.5f);
    EXPECT_EQ(DrawnColour(*purple.line), own);
    EXPECT_EQ(DrawnColour(*level.ObstacleNamed("PurpleSlab").renderer),
              level.ObstacleNamed("PurpleSlab").normalColor);
    // The base's material itself is never tinted.
    EXPECT_EQ(purple.baseMaterial->color(), own);
}

}  // namespace

// The physical chain, played headless with real physics in the game shell: a jointed chain hanging
// from a fixed first link grows and shrinks one link per frame with its line, the base hinge always
// holding the newest link; key A adds one; the chain handle follows its target.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "ChainScene.h"
#include "game/chains/ChainHandle.h"
#include "game/chains/ChainManager.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/Rigidbody.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::chains;
using tether::testing::GameFixture;

namespace {

constexpr float kEps = 1e-4f;

// A chain hanging from a kinematic first link at height 6, its newest link held by the hinge on
// "Anchor"; `lineLength` along x sets the wanted count. A chain handle on "Follower" tracks "Target".
std::string PhysicalLevelText(float lineLength, float linkLength) {
    const std::string line = PointsText({{0, kLineY, 0}, {lineLength, kLineY, 0}});
    return ChainLevelText({}, R"(
 {"name": "Anchor", "position": [3, 6, 0],
  "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "HingeJoint"}]},
 {"name": "Physical",
  "components": [{"type": "ChainManager", "baseHinge": "Level/Anchor:HingeJoint", "line": "Level/Physical/Line:LineRenderer",
                  "linksParent": "Level/Physical/Links", "linkTemplate": "levels/parts/physical_chain_link.json",
                  "linkLength": )" +
                                  Num(linkLength) +
                                  R"(}],
  "children": [
   {"name": "Line", "components": [{"type": "LineRenderer", "positions": )" +
                                  line + R"(}]},
   {"name": "Links", "children": [
    {"name": "Link0", "position": [0, 6, 0], "rotation": [0, 0, -90],
     "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [0.54, 0.94, 0.14]}]}]}
  ]},
 {"name": "Target", "position": [1, 2, 3], "rotation": [0, 45, 0]},
 {"name": "Follower", "rotation": [10, 0, 0], "components": [{"type": "ChainHandle", "target": "Level/Target"}]})");
}

class PhysicalChainTest : public ::testing::Test {
  protected:
    ChainManager& Start(float lineLength, float linkLength = 1.0f) {
        StartChainLevel(game, PhysicalLevelText(lineLength, linkLength));
        return *LevelObject("Physical")->GetComponent<ChainManager>();
    }
    static std::vector<GameObject*> Links(ChainManager& chain) { return Children(*chain.linksParent); }
    static Rigidbody* BodyOf(GameObject* o) { return o ? o->GetComponent<Rigidbody>() : nullptr; }
    static void SetLength(ChainManager& chain, float length) {
        chain.line->SetPositions(std::vector<Vec3>{{0, kLineY, 0}, {length, kLineY, 0}});
    }
    void PressA() { game.input().QueueEvent(InputEvent::KeyDown(Key::A)); }

    GameFixture game;
};

// A line of length 4 with linkLength 1 wants 6 links: the chain of 1 grows to 6 over 5 frames. Each
// new link stands 0.8 along the newest link's up axis, at right angles to it, hinged to it, and the
// base hinge holds it.
TEST_F(PhysicalChainTest, ChainGrowsOneLinkPerFrameAlongTheNewestLink) {
    ChainManager& chain = Start(4.0f);  // the level's first frame already added link 1
    std::vector<GameObject*> links = Links(chain);
    ASSERT_EQ(links.size(), 2u);
    for (int frame = 0; frame < 5; ++frame) {
        links = Links(chain);
        const size_t n = links.size();
        SCOPED_TRACE("after " + std::to_string(n) + " links");
        GameObject* newest = links.back();
        const Transform& previous = links[n - 2]->transform();
        const Transform& t = newest->transform();
        EXPECT_LT(glm::distance(t.position(), previous.position() + previous.up() * 0.8f), kEps);
        EXPECT_LT(glm::distance(t.up(), previous.up()), kEps) << "the same long axis";
        EXPECT_NEAR(glm::dot(t.right(), previous.right()), 0.0f, kEps) << "a quarter turn about it";
        EXPECT_EQ(newest->GetComponent<HingeJoint>()->connectedBody.Get(), BodyOf(links[n - 2]));
        EXPECT_EQ(chain.baseHinge->connectedBody.Get(), BodyOf(newest));
        if (n >= 3) {
            // Two links apart: back to the same orientation, not winding up.
            EXPECT_NEAR(std::fabs(glm::dot(t.right(), links[n - 3]->transform().right())), 1.0f, 1e-3f);
        }
        if (n == 6) break;
        game.Step();
    }
    EXPECT_EQ(Links(chain).size(), 6u);
    game.Step(5);
    EXPECT_EQ(Links(chain).size(), 6u) << "at its target count";
    for (size_t i = 1; i < 6; ++i) EXPECT_TRUE(Links(chain)[i]->GetComponent<HingeJoint>()->isActive()) << i;
}

// A line that shrinks to length 2 (3 links): the newest link goes in each of the next 3 frames, at
// once out of the count, and the base hinge is tied to the new last link by the next frame.
TEST_F(PhysicalChainTest, ChainShrinksOneLinkPerFrameAndTheBaseHingeMovesDown) {
    ChainManager& chain = Start(4.0f);
    game.Step(8);
    ASSERT_EQ(Links(chain).size(), 6u);
    SetLength(chain, 2.0f);
    for (size_t expected = 5; expected >= 3; --expected) {
        const Ref<GameObject> newest(Links(chain).back());
        game.Step();
        EXPECT_FALSE(newest);
        ASSERT_EQ(Links(chain).size(), expected);
        EXPECT_EQ(chain.baseHinge->connectedBody.Get(), BodyOf(Links(chain).back())) << expected;
    }
    game.Step(5);
    EXPECT_EQ(Links(chain).size(), 3u);
}

// The first link is never removed: not for a line of no length, nor for a link length of 0, whose
// wanted count (an infinity) converts to the most negative integer.
TEST_F(PhysicalChainTest, LastLinkIsNeverRemoved) {
    ChainManager& chain = Start(0.0f);
    game.Step(5);
    EXPECT_EQ(Links(chain).size(), 1u);
    SetLength(chain, 4.0f);
    game.Step(10);
    ASSERT_EQ(Links(chain).size(), 6u);
    chain.linkLength = 0;
    EXPECT_EQ(chain.TargetCount(), INT_MIN);
    game.Step(10);
    EXPECT_EQ(Links(chain).size(), 1u);
    EXPECT_EQ(chain.baseHinge->connectedBody.Get(), BodyOf(Links(chain)[0]));
}

// Key A adds one link in the frame it goes down, also at the target count (the next frame takes it
// away again) and on top of the frame's own growth.
TEST_F(PhysicalChainTest, KeyAAddsOneLinkThatFrame) {
    ChainManager& chain = Start(4.0f);
    game.Step(8);
    ASSERT_EQ(Links(chain).size(), 6u);
    PressA();
    game.Step();
    EXPECT_EQ(Links(chain).size(), 7u);
    EXPECT_EQ(chain.baseHinge->connectedBody.Get(), BodyOf(Links(chain).back()));
    game.Step();
    EXPECT_EQ(Links(chain).size(), 6u);

    SetLength(chain, 6.0f);  // 9 links
    PressA();
    game.Step();
    EXPECT_EQ(Links(chain).size(), 8u);
    game.Step(5);
    EXPECT_EQ(Links(chain).size(), 9u);
}

// A chain whose links parent holds no link has nothing to grow from: it stays empty and says so once.
TEST_F(PhysicalChainTest, ChainWithoutALinkStaysEmptyAndSaysSoOnce) {
    ChainManager& chain = Start(4.0f);
    GameObject* empty = game.world().CreateObject("No Links");
    chain.linksParent = empty;
    game.log.lines.clear();
    PressA();
    game.Step(5);
    EXPECT_EQ(empty->transform().childCount(), 0u);
    EXPECT_EQ(game.log.lines.size(), 1u);
    EXPECT_TRUE(game.log.Contains("'Physical': linksParent holds no link to grow from"));
}

// The chain handle copies its target's world position every frame and keeps its own rotation.
TEST_F(PhysicalChainTest, ChainHandleFollowsItsTargetsPositionOnly) {
    Start(0.0f);
    GameObject* target = LevelObject("Target");
    GameObject* follower = LevelObject("Follower");
    const Quat ownRotation = follower->transform().rotation();
    game.Step();
    EXPECT_LT(glm::distance(follower->transform().position(), target->transform().position()), kEps);
    target->transform().SetPosition({-2, 1, 5});
    game.Step();
    EXPECT_LT(glm::distance(follower->transform().position(), Vec3(-2, 1, 5)), kEps);
    EXPECT_GT(std::fabs(glm::dot(follower->transform().rotation(), ownRotation)), 1 - 1e-6f);
}

}  // namespace

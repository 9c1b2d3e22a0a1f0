// Rest and its end: a hinged chain lying on a board of cells trembles in place for ever and must
// still fall asleep; a carried end wakes what hangs from it; a trigger left in place sleeps and still
// sees what moves into it, and one moved onto a body at rest sees that body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PhysicsFixture.h"

namespace tether::test {
namespace {

// A chain as the game lays one: links of 0.54 x 0.94 x 0.14 hinged end to end (pivots 0.8 apart
// along their long axes, every link a quarter turn about that axis from the one before), lying along
// +z on a board of 1 x 0.3 x 1 cells, its first link held by a kinematic anchor.
class RestingChainTest : public PhysicsTest {
  protected:
    static constexpr int kLinks = 9;
    static constexpr float kLinkY = 0.07f;
    static constexpr float kHalfPi = 1.5707964f;

    void SetUp() override {
        for (int x = -2; x <= 2; ++x)
            for (int z = -1; z <= 9; ++z) Box(Object("Cell", {float(x), -0.15f, float(z)}), {1, 0.3f, 1});
        anchor = Object("Anchor", {0, kLinkY, -0.4f});
        Body(anchor, /*kinematic=*/true);
        Rigidbody* previous = anchor->GetComponent<Rigidbody>();
        for (int i = 0; i < kLinks; ++i) {
            GameObject* link = Object("Link" + std::to_string(i), {0, kLinkY, 0.8f * float(i)});
            // Long axis along +z; even links lie flat, odd ones stand on their edge.
            const Quat spin = glm::angleAxis(i % 2 ? kHalfPi : 0.0f, Vec3(0, 1, 0));
            link->transform().SetRotation(glm::angleAxis(kHalfPi, Vec3(1, 0, 0)) * spin);
            Box(link, {0.54f, 0.94f, 0.14f});
            Rigidbody* rb = Body(link);
            rb->mass = 0.2f;
            rb->drag = 0.5f;
            rb->angularDrag = 0.5f;
            auto* hinge = link->AddComponent<HingeJoint>();
            hinge->autoConfigureConnectedAnchor = false;
            hinge->anchor = {0, -0.4f, 0};
            hinge->connectedAnchor = i == 0 ? Vec3(0.0f) : Vec3(0, 0.4f, 0);
            hinge->axis = {1, 0, 0};
            hinge->connectedBody = previous;
            links.push_back(rb);
            previous = rb;
        }
    }

    int Awake() const {
        int n = 0;
        for (const Rigidbody* rb : links) n += rb->IsSleeping() ? 0 : 1;
        return n;
    }

    GameObject* anchor = nullptr;
    std::vector<Rigidbody*> links;
};

// The links settle and then only tremble: within seconds the chain lies still and asleep, and stays
// where it fell asleep.
TEST_F(RestingChainTest, ATremblingChainFallsAsleep) {
    Frame(60 * 8);
    ASSERT_EQ(Awake(), 0) << "eight seconds after it was laid, every link sleeps";
    std::vector<Vec3> rest;
    for (const Rigidbody* rb : links) rest.push_back(rb->transform().position());
    Frame(120);
    for (int i = 0; i < kLinks; ++i)
        EXPECT_EQ(links[size_t(i)]->transform().position(), rest[size_t(i)]) << i;
    EXPECT_EQ(Awake(), 0);
}

// Carried away by its anchor, a sleeping chain wakes and follows; the anchor set again where it
// already is wakes nothing.
TEST_F(RestingChainTest, ASleepingChainFollowsItsCarriedEnd) {
    Frame(60 * 8);
    ASSERT_EQ(Awake(), 0);
    anchor->transform().SetPosition(anchor->transform().position());
    Frame();
    EXPECT_EQ(Awake(), 0) << "set in place, the anchor did not move";

    const Vec3 first = links[0]->transform().position();
    for (int f = 1; f <= 30; ++f) {
        anchor->transform().SetPosition({0.0f, kLinkY + 0.05f * float(f), -0.4f});
        Frame();
    }
    EXPECT_GT(links[0]->transform().position().y, first.y + 0.5f)
        << "the first link was lifted with the anchor";
    EXPECT_GT(Awake(), 0);
}

// A trigger that stays where it is sleeps like a board cell, and still hears a body fall into it;
// moved onto a body that sleeps, it hears that body too.
TEST_F(PhysicsTest, ATriggerAtRestStillSeesWhatMovesIntoIt) {
    Box(Object("Floor", {0, -0.5f, 0}), {20, 1, 20});
    std::vector<PhysicsCall> calls;
    GameObject* zone = Object("Zone", {0, 0.5f, 0});
    Box(zone, {2, 1, 2}, /*trigger=*/true);
    auto* recorder = zone->AddComponent<Recorder>();
    recorder->log = &calls;
    recorder->frame = &frame;

    GameObject* sleeper = Object("Sleeper", {6, 0.5f, 0});
    Box(sleeper);
    Rigidbody* sleeperBody = Body(sleeper);
    Frame(240);
    ASSERT_TRUE(sleeperBody->IsSleeping());
    EXPECT_TRUE(calls.empty());

    GameObject* faller = Object("Faller", {0, 4, 0});
    Box(faller, Vec3(0.5f));
    Body(faller);
    Frame(60);
    ASSERT_EQ(calls.size(), 1u) << "a body falling into the resting trigger";
    EXPECT_EQ(calls[0].otherObject, "Faller");

    zone->transform().SetPosition({6, 0.5f, 0});
    Frame(2);
    ASSERT_EQ(calls.size(), 2u) << "the trigger moved onto the sleeping body";
    EXPECT_EQ(calls[1].otherObject, "Sleeper");
    EXPECT_TRUE(sleeperBody->IsSleeping()) << "a trigger wakes nothing";
    Frame(60);
    EXPECT_EQ(calls.size(), 2u) << "an overlap that holds is reported once";
}

}  // namespace
}  // namespace tether::test

// Contact-began and trigger-entered calls: once per start, again after leaving, both sides, compound
// children, kinematic bodies moved directly or through parents, kinematic against kinematic.
#include <algorithm>
#include <set>

#include "PhysicsFixture.h"

namespace tether::test {
namespace {

class ContactTest : public PhysicsTest {};

TEST_F(ContactTest, FallingBodyReportsOneContactPerLandingToBothSides) {
    GameObject* floor = Object("Floor", {0, -0.5f, 0});
    Box(floor, {10, 1, 10});
    Record(floor);
    GameObject* box = Object("Crate", {0, 2, 0});
    Box(box);
    Body(box);
    Record(box);
    Frame(90);  // lands and rests for over a second
    auto crate = CallsTo("Crate", "contact");
    auto ground = CallsTo("Floor", "contact");
    ASSERT_EQ(crate.size(), 1u);
    ASSERT_EQ(ground.size(), 1u);
    EXPECT_EQ(crate[0].otherObject, "Floor");
    EXPECT_EQ(ground[0].otherObject, "Crate");
    EXPECT_GE(crate[0].pointCount, 1);
    EXPECT_NEAR(crate[0].firstPoint.y, 0.0f, 0.05f);
    EXPECT_NEAR(crate[0].firstNormal.y, 1.0f, 1e-3f) << "from the floor up toward the crate";
    EXPECT_NEAR(ground[0].firstNormal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f);
    // The game puts it back up (a dynamic body teleported through its transform): it lands again.
    box->transform().SetPosition({0, 2, 0});
    box->GetComponent<Rigidbody>()->velocity = Vec3(0.0f);
    Frame();
    EXPECT_GT(box->transform().position().y, 1.9f);
    Frame(90);
    EXPECT_EQ(CallsTo("Crate", "contact").size(), 2u);
    EXPECT_EQ(CallsTo("Floor", "contact").size(), 2u);
}

TEST_F(ContactTest, TriggerEntryOncePerEntryAndAgainAfterLeaving) {
    GameObject* volume = Object("Volume", {0, 0, 0});
    Box(volume, {2, 2, 2}, true);
    Record(volume);
    GameObject* mover = Object("Mover", {-4, 0, 0});
    Box(mover, {0.5f, 0.5f, 0.5f});
    Body(mover, true);
    Record(mover);
    auto moveTo = [&](float x, int frames) {
        const float start = mover->transform().position().x;
        for (int i = 1; i <= frames; ++i) {
            mover->transform().SetPosition({start + (x - start) * float(i) / float(frames), 0, 0});
            Frame();
        }
    };
    moveTo(0, 20);
    Frame(30);  // staying inside reports nothing more
    ASSERT_EQ(CallsTo("Volume", "trigger").size(), 1u);
    EXPECT_EQ(CallsTo("Volume", "trigger")[0].otherCollider, "Mover");
    ASSERT_EQ(CallsTo("Mover", "trigger").size(), 1u);
    EXPECT_EQ(CallsTo("Mover", "trigger")[0].otherCollider, "Volume");
    EXPECT_TRUE(CallsTo("Volume", "contact").empty());  // a trigger takes no part in contacts
    moveTo(4, 20);
    EXPECT_EQ(CallsTo("Volume", "trigger").size(), 1u);
    moveTo(0, 20);
    EXPECT_EQ(CallsTo("Volume", "trigger").size(), 2u);
    EXPECT_EQ(CallsTo("Mover", "trigger").size(), 2u);
}

TEST_F(ContactTest, ShrinkingATriggerEndsTheOverlapAndGrowingReportsItAgain) {
    GameObject* handle = Object("Handle", {0, 0, 0});
    auto* sphere = handle->AddComponent<SphereCollider>();
    sphere->isTrigger = true;
    sphere->radius = 2.0f;
    Record(handle);
    GameObject* key = Object("Key", {1.5f, 0, 0});
    Box(key, {0.2f, 0.2f, 0.2f});
    Body(key, true);
    Frame(3);
    EXPECT_EQ(CallsTo("Handle", "trigger").size(), 1u);
    sphere->radius /= 2.2f;
    Frame(3);
    sphere->radius = 2.0f;
    Frame(3);
    EXPECT_EQ(CallsTo("Handle", "trigger").size(), 2u);
}

TEST_F(ContactTest, KinematicBodyTurnedByItsParentEntersATrigger) {
    GameObject* gate = Object("Gate", {0, 0, -2});
    Box(gate, {1, 1, 1}, true);
    Record(gate);
    GameObject* pivot = Object("Pivot", {0, 0, 0});  // no body: turned by the game each frame
    GameObject* arm = Object("Arm", {2, 0, 0}, &pivot->transform());
    Box(arm, {0.4f, 0.4f, 0.4f});
    Body(arm, true);
    Record(arm);
    int enteredAt = -1;
    for (int i = 1; i <= 30; ++i) {
        pivot->transform().SetLocalRotation(EulerToQuat({0, 3.0f * float(i), 0}));
        Frame();
        if (enteredAt < 0 && !CallsTo("Gate", "trigger").empty()) enteredAt = i;
    }
    Frame(10);
    ASSERT_EQ(CallsTo("Gate", "trigger").size(), 1u);
    EXPECT_EQ(CallsTo("Gate", "trigger")[0].otherCollider, "Arm");
    ASSERT_EQ(CallsTo("Arm", "trigger").size(), 1u);
    EXPECT_EQ(CallsTo("Arm", "trigger")[0].otherCollider, "Gate");
    // The arm's box reaches the gate only in the last part of the quarter turn.
    EXPECT_GT(enteredAt, 20);
    EXPECT_NEAR(arm->transform().position().z, -2.0f, 1e-4f);
}

// A flat piece: a root with the body and two cells tagged "Shape" as children.
GameObject* Piece(PhysicsTest& t, World& world, const std::string& name, const Vec3& at, bool kinematic,
                  Transform* parent = nullptr) {
    GameObject* root = world.CreateObject(name, parent);
    root->transform().SetPosition(at);
    root->SetTag("ShapeObject");
    auto* rb = root->AddComponent<Rigidbody>();
    rb->isKinematic = kinematic;
    for (int i = 0; i < 2; ++i) {
        GameObject* cell = world.CreateObject(name + "Cell" + std::to_string(i), &root->transform());
        cell->SetTag("Shape");
        cell->transform().SetLocalPosition({float(i), 0, 0});
        auto* box = cell->AddComponent<BoxCollider>();
        box->size = Vec3(0.9f, 0.2f, 0.9f);
    }
    (void)t;
    return root;
}

TEST_F(ContactTest, KinematicShapeTurningOnItsHolderStrikesARestingKinematicShape) {
    GameObject* holder = Object("Holder", {0, 0, 0});
    GameObject* a = Piece(*this, world, "ShapeA", {0, 0, 0}, true, &holder->transform());
    GameObject* b = Piece(*this, world, "ShapeB", {1, 0, -1.3f}, true);
    Record(a);
    Record(b);
    Record(world.Find("ShapeACell1"));
    Frame(5);
    ASSERT_TRUE(calls.empty()) << "the pieces start apart";
    for (int i = 1; i <= 30; ++i) {
        holder->transform().SetLocalRotation(EulerToQuat({0, 3.0f * float(i), 0}));
        Frame();
    }
    auto hitA = CallsTo("ShapeA", "contact");
    auto hitB = CallsTo("ShapeB", "contact");
    ASSERT_EQ(hitA.size(), 1u);
    ASSERT_EQ(hitB.size(), 1u);
    // Each side hears of the other piece's root (the object with its body), and of the exact cells.
    EXPECT_EQ(hitA[0].otherObject, "ShapeB");
    EXPECT_TRUE(world.Find(hitA[0].otherObject)->CompareTag("ShapeObject"));
    EXPECT_TRUE(world.Find(hitA[0].otherCollider)->CompareTag("Shape"));
    EXPECT_EQ(hitA[0].otherCollider.rfind("ShapeBCell", 0), 0u);
    EXPECT_EQ(hitA[0].thisCollider, "ShapeACell1");
    EXPECT_EQ(hitB[0].otherObject, "ShapeA");
    EXPECT_EQ(hitB[0].thisCollider, hitA[0].otherCollider);
    EXPECT_GE(hitA[0].pointCount, 1);
    EXPECT_TRUE(CallsTo("ShapeACell1", "contact").empty()) << "cells do not hear of their body's contacts";
    // Struck some way into the turn (about 17 degrees), not at its start.
    EXPECT_GT(hitA[0].frame, 5 + 3);
    EXPECT_LT(hitA[0].frame, 5 + 12);
}

TEST_F(ContactTest, CompoundBodyEnteringATriggerNamesEachChildCollider) {
    GameObject* counter = Object("Counter", {0, -3, 0});
    Box(counter, {6, 1, 6}, true);
    Record(counter);
    GameObject* piece = Piece(*this, world, "Piece", {0, 0, 0}, false);
    Record(piece);
    Frame(60);
    auto entries = CallsTo("Counter", "trigger");
    ASSERT_EQ(entries.size(), 2u);
    std::set<std::string> cells;
    for (const auto& e : entries) {
        cells.insert(e.otherCollider);
        EXPECT_EQ(e.otherObject, "Piece");
    }
    EXPECT_EQ(cells, (std::set<std::string>{"PieceCell0", "PieceCell1"}));
    auto heard = CallsTo("Piece", "trigger");
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].otherCollider, "Counter");
}

struct DeactivationCase {
    const char* name;
    bool wholePiece;  // deactivate the piece's root instead of the entering cell
    size_t expectedCounts;
};

TEST_F(ContactTest, CallsAreSkippedForCollidersTakenOutByAnEarlierCall) {
    const DeactivationCase cases[] = {{"each cell counted once", false, 2}, {"root switched off at the first", true, 1}};
    for (const auto& dc : cases) {
        SCOPED_TRACE(dc.name);
        calls.clear();
        const std::string suffix = dc.wholePiece ? "W" : "C";
        GameObject* counter = Object("Counter" + suffix, {20, -3, 0});
        Box(counter, {6, 1, 6}, true);
        Recorder* r = Record(counter);
        const bool whole = dc.wholePiece;
        r->onTrigger = [whole](Recorder&, Collider& other) {
            if (whole) other.bodyObject().SetActive(false);
            else other.gameObject().SetActive(false);
        };
        GameObject* piece = Piece(*this, world, "Piece" + suffix, {20, 0, 0}, false);
        Record(piece);
        Frame(90);
        EXPECT_EQ(CallsTo("Counter" + suffix, "trigger").size(), dc.expectedCounts);
        // The trigger's side goes first; the entering collider has left by the time its root would be
        // called, so the root hears nothing.
        EXPECT_TRUE(CallsTo("Piece" + suffix, "trigger").empty());
        world.Destroy(piece);
        world.Destroy(counter);
        Frame();
    }
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_EQ(physics.colliderCount(), 0u);
}

TEST_F(ContactTest, DestroyedObjectsLeaveTheWorldAndGetNoLaterCalls) {
    GameObject* floor = Object("Floor", {0, -0.5f, 0});
    Box(floor, {10, 1, 10});
    Record(floor);
    std::vector<GameObject*> crates;
    for (int i = 0; i < 3; ++i) {
        GameObject* c = Object("Crate" + std::to_string(i), {float(i) * 2 - 2, 1.0f + 0.5f * float(i), 0});
        Box(c);
        Body(c);
        Record(c);
        crates.push_back(c);
    }
    Record(floor)->onContact = [this](Recorder&, const Contact& c) { world.Destroy(c.otherObject); };
    Frame(120);
    // Each crate landed once, was destroyed at the end of that frame and never heard of again.
    EXPECT_EQ(CallsTo("Floor", "contact").size(), 2u * 3u);  // two recorders on the floor
    for (int i = 0; i < 3; ++i) EXPECT_EQ(CallsTo("Crate" + std::to_string(i), "contact").size(), 1u);
    EXPECT_EQ(physics.bodyCount(), 0u);
    EXPECT_EQ(physics.colliderCount(), 1u);
}

}  // namespace
}  // namespace tether::test

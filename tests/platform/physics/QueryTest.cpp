// Casts: masks, trigger visibility, casts that start inside colliders, disabled and moved colliders,
// nearest-hit choice, sphere radius.
#include <cmath>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "PhysicsFixture.h"

namespace tether::test {
namespace {

// Checks scene queries (rays, lines, sphere casts and fans of lines) and how layer settings steer
// them. The first fixture builds a lane of boxes on different layers, and its tests cast along or
// across that lane and compare the object and distance they get back. Tests that move a collider
// follow a fixed order: change the transform, run Frame() or SyncTransforms(), then cast, because
// a cast made sooner still meets the old pose. The last two fixtures swap in settings with a
// query-only layer and a debris layer, let bodies fall, and read Recorder logs to see which
// contacts were reported.
PhysicsSettings QuerySettings() {
    PhysicsSettings s;
    s.layerNames = {"Default", "", "Ignore Raycast", "", "", "", "", "", "Walls"};
    return s;
}

class QueryTest : public PhysicsTest {
protected:
    // The boxes are one unit wide, so each front face lies 0.5 before its centre: 2.5 for Trigger,
    // 3.5 for IgnoreMe, 4.5 for Near, 6.5 for Wall and 9.5 for Far. Expected distances in the
    // tests rest on these numbers, so moving a box here means reworking them. Disabled stands
    // nearest, at 1.5, so a query that wrongly saw it would report it before the others.
    QueryTest() : PhysicsTest(QuerySettings()) {
        // A lane along +z from the origin, nearest first.
        Box(Object("Disabled", {0, 0, 2}))->SetEnabled(false);
        Box(Object("Trigger", {0, 0, 3}), Vec3(1), true);
        GameObject* ignored = Object("IgnoreMe", {0, 0, 4});
        ignored->SetLayer(2);
        Box(ignored);
        Box(Object("Near", {0, 0, 5}));
        GameObject* wall = Object("Wall", {0, 0, 7});
        wall->SetLayer(8);
        Box(wall);
        Box(Object("Far", {0, 0, 10}));
        // A second lane at y = 10: a post just off the line.
        auto* post = Object("Post", {0.9f, 10, 8})->AddComponent<SphereCollider>();
        post->radius = 0.5f;
        // Layers, sizes and the switched-off collider are set before this step, so the tests start
        // from a scene that physics has already stepped once.
        Frame();
    }
};

enum class Cast { Ray, Line, Sphere };

// One row of the cast table: the query to make, the trigger setting to make it under, and the
// answer it must give.
struct QueryCase {
    const char* name;
    Cast cast;
    Vec3 origin;
    // A direction for rays and sphere casts, but the end point for a linecast. A direction need
    // not have unit length: the row that casts along {0, 0, -3} from z = 20 still expects 9.5, the
    // true distance to Far's face at 10.5.
    Vec3 directionOrEnd;
    float maxDistance;  // rays and sphere casts
    float radius;       // sphere casts
    LayerMask mask;
    QueryTriggers triggers;
    // Written to queriesHitTriggers before the cast. It decides the outcome only for rows with
    // QueryTriggers::UseGlobal; Ignore and Collide override it.
    bool globalSeesTriggers;
    const char* expected;  // nullptr: no hit
    // Travel along the cast up to first touch. For a sphere that is how far its centre moves, so
    // its radius comes off the gap to a flat face. Not looked at when no hit is expected.
    float distance;
};

constexpr LayerMask kAll = LayerMask::All();
// Unlike kAll, this leaves out layer 2, so the same ray passes IgnoreMe at 3.5 and goes on to Near
// at 4.5.
constexpr LayerMask kDefault = PhysicsSettings::kDefaultRaycastLayers;
constexpr LayerMask kWalls = LayerMask::Only(8);
constexpr float kInf = PhysicsSystem::kInfinity;
constexpr Vec3 kZ{0, 0, 1};

// Sphere distances are worked out from the geometry. Against the post, the radii add up to 1 and
// the centre line passes 0.9 to the side, so contact comes sqrt(1 - 0.81) = 0.436 before z = 8, at
// about 7.564. The sphere starting at z = 4.4 with radius 0.25 already reaches 4.65, past Near's
// face at 4.5, so Near is skipped and Wall is met after 6.5 - 0.25 - 4.4 = 1.85.
const QueryCase kCases[] = {
    {"disabled collider is skipped, trigger seen by default", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kAll,
     QueryTriggers::UseGlobal, true, "Trigger", 2.5f},
    {"per-query ignore of triggers", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kAll, QueryTriggers::Ignore, true, "IgnoreMe",
     3.5f},
    {"default mask leaves out the ignore-raycast layer", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kDefault,
     QueryTriggers::Ignore, true, "Near", 4.5f},
    {"mask of one named layer", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kWalls, QueryTriggers::UseGlobal, true, "Wall",
     6.5f},
    {"project setting hides triggers", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kDefault, QueryTriggers::UseGlobal, false,
     "Near", 4.5f},
    {"per-query override shows triggers", Cast::Ray, {0, 0, 0}, kZ, 100, 0, kDefault, QueryTriggers::Collide, false,
     "Trigger", 2.5f},
    {"max distance short of everything", Cast::Ray, {0, 0, 0}, kZ, 2.4f, 0, kAll, QueryTriggers::UseGlobal, true,
     nullptr, 0},
    {"ray starting inside a box skips it", Cast::Ray, {0, 0, 5}, kZ, 100, 0, kDefault, QueryTriggers::Ignore, true,
     "Wall", 1.5f},
    {"nearest hit from the other side", Cast::Ray, {0, 0, 20}, {0, 0, -3}, kInf, 0, kDefault, QueryTriggers::Ignore,
     true, "Far", 9.5f},
    {"empty mask hits nothing", Cast::Ray, {0, 0, 0}, kZ, 100, 0, LayerMask(0), QueryTriggers::UseGlobal, true,
     nullptr, 0},
    {"linecast ending short of the box", Cast::Line, {0, 0, 0}, {0, 0, 4.4f}, 0, 0, kDefault, QueryTriggers::Ignore,
     true, nullptr, 0},
    {"linecast reaching the box", Cast::Line, {0, 0, 0}, {0, 0, 6}, 0, 0, kDefault, QueryTriggers::Ignore, true,
     "Near", 4.5f},
    {"ray misses the post by 0.4", Cast::Ray, {0, 10, 0}, kZ, 100, 0, kAll, QueryTriggers::UseGlobal, true, nullptr,
     0},
    {"sphere of radius 0.5 catches the post", Cast::Sphere, {0, 10, 0}, kZ, 100, 0.5f, kAll,
     QueryTriggers::UseGlobal, true, "Post", 8.0f - std::sqrt(1.0f - 0.81f)},
    {"sphere starting inside a box skips it", Cast::Sphere, {0, 0, 5}, kZ, 100, 0.25f, kDefault,
     QueryTriggers::Ignore, true, "Wall", 1.25f},
    {"sphere overlapping a face and moving in skips that box", Cast::Sphere, {0, 0, 4.4f}, kZ, 100, 0.25f, kDefault,
     QueryTriggers::Ignore, true, "Wall", 1.85f},
    {"unlimited sphere cast from far away", Cast::Sphere, {0, 0, -100}, kZ, kInf, 0.5f, kDefault,
     QueryTriggers::Ignore, true, "Near", 104.0f},
    {"unlimited sphere cast pointing away", Cast::Sphere, {0, 0, -100}, -kZ, kInf, 0.5f, kAll,
     QueryTriggers::UseGlobal, true, nullptr, 0},
};

TEST_F(QueryTest, TableOfCases) {
    for (const QueryCase& q : kCases) {
        SCOPED_TRACE(q.name);
        // Starts from the current settings and overwrites the trigger flag for every row, so no
        // row depends on what the previous one left behind.
        PhysicsSettings s = physics.settings();
        s.queriesHitTriggers = q.globalSeesTriggers;
        ASSERT_TRUE(physics.SetSettings(s));
        // Declared inside the loop so that a collider found by the previous row can't pass for
        // this row's answer.
        RaycastHit hit;
        bool found = false;
        switch (q.cast) {
            case Cast::Ray:
                found = physics.Raycast(q.origin, q.directionOrEnd, q.maxDistance, q.mask, &hit, q.triggers);
                // Casting again with a null hit checks that asking for details doesn't change
                // whether something is found.
                EXPECT_EQ(found, physics.Raycast(q.origin, q.directionOrEnd, q.maxDistance, q.mask, nullptr, q.triggers));
                break;
            case Cast::Line:
                found = physics.Linecast(q.origin, q.directionOrEnd, q.mask, &hit, q.triggers);
                // The same question put to the overload that takes no hit pointer; both must
                // agree.
                EXPECT_EQ(found, physics.Linecast(q.origin, q.directionOrEnd, q.mask, q.triggers));
                break;
            case Cast::Sphere:
                found = physics.SphereCast(q.origin, q.radius, q.directionOrEnd, q.maxDistance, q.mask, &hit, q.triggers);
                break;
        }
        // A row without an expected name ends here. The message guards against a null collider
        // because it is built just when the cast reported a hit it should not have.
        if (!q.expected) {
            EXPECT_FALSE(found) << "hit " << (hit.collider ? hit.gameObject()->name() : "?");
            continue;
        }
        // These two are ASSERTs because the lines below read through hit.collider. A failure ends
        // the whole test, so later rows don't run.
        ASSERT_TRUE(found);
        ASSERT_NE(hit.collider, nullptr);
        EXPECT_EQ(hit.gameObject()->name(), q.expected);
        EXPECT_EQ(hit.transform(), &hit.collider->transform());
        EXPECT_NEAR(hit.distance, q.distance, 0.02f);
    }
}

// The ray runs off centre, at x = 0.2 and y = 0.1, so a hit that reported the box's centre instead
// of the touched point would show. The normal must point back along the ray, towards -z, and the
// rigidbody is null because Near has a collider but no body.
TEST_F(QueryTest, RayHitReportsPointAndNormalFacingTheRay) {
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0.2f, 0.1f, 0}, kZ, 100, kDefault, &hit, QueryTriggers::Ignore));
    EXPECT_EQ(hit.gameObject()->name(), "Near");
    EXPECT_NEAR(hit.point.x, 0.2f, 1e-4f);
    EXPECT_NEAR(hit.point.y, 0.1f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(QueryTest, CollidersFollowTheirParentsAndLeaveWithTheirObjects) {
    // A static collider moved through its parent is found at its new place after the next step.
    GameObject* holder = Object("Holder", {0, 0, 0});
    // At x = 5 the box stands clear of the fixture's lane at x = 0, so rays along this line can't
    // meet those boxes.
    Box(Object("Moved", {5, 0, 0}, &holder->transform()));
    Frame();
    holder->transform().SetPosition({0, 0, 30});
    RaycastHit hit;
    // Until the next step (or SyncTransforms) queries see the old place.
    ASSERT_TRUE(physics.Raycast({5, 0, -5}, kZ, 100, kAll, &hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    Frame();
    ASSERT_TRUE(physics.Raycast({5, 0, -5}, kZ, 100, kAll, &hit));
    EXPECT_EQ(hit.gameObject()->name(), "Moved");
    // The holder's move put the box at z = 30 with its face at 29.5, and the ray starts at z = -5:
    // 29.5 + 5 = 34.5. The same sum gives 4.5 before the move and 14.5 with the holder at z = 10.
    EXPECT_NEAR(hit.distance, 34.5f, 1e-3f);
    holder->transform().SetPosition({0, 0, 10});
    // Stands in for a step: it brings collider poses up to date at once, so the cast below needs
    // no Frame().
    physics.SyncTransforms();
    ASSERT_TRUE(physics.Raycast({5, 0, -5}, kZ, 100, kAll, &hit));
    EXPECT_NEAR(hit.distance, 14.5f, 1e-3f);
    // Deactivating the parent takes the collider out at once; reactivating brings it back.
    holder->SetActive(false);
    // No Frame() comes before this cast or the one after reactivation, so both changes have to
    // reach queries straight away.
    EXPECT_FALSE(physics.Raycast({5, 0, -5}, kZ, 100, kAll));
    holder->SetActive(true);
    EXPECT_TRUE(physics.Raycast({5, 0, -5}, kZ, 100, kAll));
}

// A collider without a body is posed from its transform whenever that changed. Every route by which
// its world pose can change (its own pose, an ancestor's, its parent, switching it or its parent off
// and on while moving it, a body that carries it) must put it at its new place by the next step.
TEST_F(PhysicsTest, StaticCollidersFollowEveryRouteOfChange) {
    struct Case {
        const char* name;
        // Receives the three levels of the hierarchy, outermost first, and makes one kind of
        // change. It runs between two frames and must leave the cell somewhere that no longer
        // covers the lane's origin, since the test checks that this spot is empty.
        std::function<void(GameObject& level, GameObject& board, GameObject& cell)> change;
        // Measured from the lane's origin, not the world's; the test adds the lane's x before
        // casting.
        Vec3 expected;  // the cell's centre afterwards
    };
    const Case cases[] = {
        {"its own local position",
         [](GameObject&, GameObject&, GameObject& cell) {
             cell.transform().SetLocalPosition({1, 0, 2});
         },
         {1, 0, 2}},
        {"its parent moved",
         [](GameObject&, GameObject& board, GameObject&) {
             board.transform().SetLocalPosition({3, 0, 0});
         },
         {3, 0, 0}},
        {"its grandparent turned",
         [](GameObject& level, GameObject& board, GameObject&) {
             board.transform().SetLocalPosition({2, 0, 0});
             // The board's offset of 2 along x is swung by a quarter turn about y, which carries
             // +x to -z, hence (0, 0, -2).
             level.transform().SetRotation(EulerToQuat({0, 90, 0}));
         },
         {0, 0, -2}},
        {"its grandparent scaled",
         [](GameObject& level, GameObject& board, GameObject&) {
             board.transform().SetLocalPosition({2, 0, 0});
             // The offset of 2 doubles to 4, and the cell grows to 2 by 2 seen from above. The y
             // scale stays 1 so that the top face remains at 0.5 and the shared 9.5 distance check
             // still holds.
             level.transform().SetLocalScale({2, 1, 2});
         },
         {4, 0, 0}},
        {"given another parent",
         [](GameObject& level, GameObject&, GameObject& cell) {
             GameObject* holder = cell.world().CreateObject("Holder", &level.transform());
             holder->transform().SetLocalPosition({0, 0, 4});
             // With false the cell keeps its local pose, which is zero, and so jumps to the new
             // holder at z = 4. Keeping the world pose instead would leave it at the lane's
             // origin.
             cell.transform().SetParent(&holder->transform(), false);
         },
         {0, 0, 4}},
        {"switched off, its parent moved, switched on",
         [](GameObject&, GameObject& board, GameObject& cell) {
             cell.GetComponent<BoxCollider>()->SetEnabled(false);
             // The parent moves while the collider is off, so the new pose has to be picked up
             // when it is switched on again.
             board.transform().SetLocalPosition({-3, 0, 0});
             cell.GetComponent<BoxCollider>()->SetEnabled(true);
         },
         {-3, 0, 0}},
        {"its parent deactivated, moved, activated",
         [](GameObject&, GameObject& board, GameObject&) {
             board.SetActive(false);
             board.transform().SetLocalPosition({0, 0, -3});
             board.SetActive(true);
         },
         {0, 0, -3}},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case on a lane of its own, 20 apart: the cell starts at the lane's origin.
        GameObject* level = Object("Level", {x, 0, 0});
        // Object takes world positions even with a parent: all three levels are given the lane's
        // x, so board and cell start with no local offset.
        GameObject* board = Object("Board", {x, 0, 0}, &level->transform());
        GameObject* cell = Object("Cell", {x, 0, 0}, &board->transform());
        Box(cell);
        Frame();
        RaycastHit hit;
        // Proves the collider was really at the origin before the change; without this, the final
        // check that the origin is empty could pass for a cell that was never there.
        ASSERT_TRUE(physics.Raycast({x, 10, 0}, {0, -1, 0}, 20, LayerMask::All(), &hit));
        c.change(*level, *board, *cell);
        Frame();
        const Vec3 at = Vec3(x, 0, 0) + c.expected;
        ASSERT_TRUE(physics.Raycast(at + Vec3(0, 10, 0), {0, -1, 0}, 20, LayerMask::All(), &hit));
        EXPECT_EQ(hit.gameObject(), cell);
        // From y = 10 down to the cell's top face at y = 0.5.
        EXPECT_NEAR(hit.distance, 9.5f, 1e-4f);
        EXPECT_FALSE(physics.Raycast({x, 10, 0}, {0, -1, 0}, 20, LayerMask::All()))
            << "gone from where it was";
        level->SetActive(false);
        x += 20;
    }
}

// A trigger under a falling body is an object of its own, posed from its transform: it falls with the
// body that physics moves, and stays with it once the body sleeps.
TEST_F(PhysicsTest, TriggerCarriedByAFallingBodyFollowsIt) {
    Box(Object("Floor", {0, -0.5f, 0}), {10, 1, 10});
    GameObject* crate = Object("Crate", {0, 5, 0});
    Box(crate);
    Rigidbody* rb = Body(crate);
    // Set 3 units to the side of the crate, so a ray coming down on it misses the crate. The floor
    // still lies below, so a sensor left behind would give a hit on the floor, not a miss.
    GameObject* sensor = Object("Sensor", {0, 5, 3}, &crate->transform());
    Box(sensor, Vec3(1), true);
    Frame(300);
    ASSERT_TRUE(rb->IsSleeping());
    // Taken from the sensor's transform after the fall, so the ray is compared with where the
    // object says it is and small differences in how the crate settles don't matter.
    const float top = sensor->transform().position().y + 0.5f;
    EXPECT_LT(top, 1.5f) << "it fell";
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 10, 3}, {0, -1, 0}, 20, LayerMask::All(), &hit, QueryTriggers::Collide));
    EXPECT_EQ(hit.gameObject(), sensor);
    EXPECT_NEAR(hit.distance, 10 - top, 1e-3f);
}

// Masks are matched against the layer of the child that owns the collider, while rigidbody() leads
// back to the parent's body. The lane at y = -20 is well away from the fixture's objects.
TEST_F(QueryTest, CompoundChildHitNamesTheChildAndItsLayer) {
    GameObject* root = Object("Root", {0, -20, 0});
    Body(root, true);
    GameObject* a = Object("CellA", {-1, -20, 0}, &root->transform());
    GameObject* b = Object("CellB", {1, -20, 0}, &root->transform());
    Box(a);
    Box(b);
    b->SetLayer(8);
    Frame();
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({1, -20, -5}, kZ, 100, kAll, &hit));
    EXPECT_EQ(hit.gameObject()->name(), "CellB");
    EXPECT_EQ(hit.rigidbody(), root->GetComponent<Rigidbody>());
    // A mask without CellB's layer sees through it.
    EXPECT_FALSE(physics.Raycast({1, -20, -5}, kZ, 100, LayerMask::Only(0)));
    ASSERT_TRUE(physics.Raycast({-1, -20, -5}, kZ, 100, LayerMask::Only(0), &hit));
    EXPECT_EQ(hit.gameObject()->name(), "CellA");
}

// LinecastEach must give what a loop of Linecast gives: the first segment that hits, with the very
// same hit, whether its fan of segments crosses colliders, grazes their bounds or passes nothing.
TEST_F(QueryTest, LinecastEachAnswersAsALoopOfLinecasts) {
    // A moving body beside the lane, with its only collider on the walls layer.
    GameObject* mover = Object("Mover", {3, 0, 5});
    Body(mover, false, false);
    GameObject* cell = Object("MoverCell", {3, 0, 5}, &mover->transform());
    Box(cell);
    cell->SetLayer(8);
    Frame();
    // Describes a fan by its two outer end points; the test fills in the points between and finds
    // the expected index with plain linecasts, so rows carry no answer of their own.
    struct Fan {
        const char* name;
        Vec3 from, start, end;  // segments from `from` to points spread evenly from start to end
        LayerMask mask;
        QueryTriggers triggers;
    };
    // Some rows aim at near misses that a coarse bounds test alone would get wrong. The post has
    // its centre at x = 0.9, z = 8 and radius 0.5, so its bounds reach x = 1.4 and z = 7.5. The
    // end point (1.35, 7.7) is inside those bounds but sqrt(0.45² + 0.3²) = 0.54 from the centre,
    // so it must not hit.
    const Fan fans[] = {
        {"sweep across the lane: the trigger first", {-5, 0, 0}, {0, 0, -1}, {0, 0, 12}, kAll,
         QueryTriggers::UseGlobal},
        {"sweep across the lane without triggers", {-5, 0, 0}, {0, 0, -1}, {0, 0, 12}, kDefault,
         QueryTriggers::Ignore},
        {"walls only: the wall, not the body's cell", {-5, 0, 6}, {-3, 0, 6.7f}, {5, 0, 6.7f}, kWalls,
         QueryTriggers::Ignore},
        {"a mask that leaves the body's only cell out", {6, 0, 5}, {0.2f, 0, 4}, {0.2f, 0, 6},
         LayerMask::Only(0), QueryTriggers::Ignore},
        {"segments that end just short of a box", {-5, 0, 5}, {-0.52f, 0, 4.6f}, {-0.52f, 0, 5.4f}, kAll,
         QueryTriggers::UseGlobal},
        {"open space: nothing to cast against", {-20, 0, -20}, {-15, 3, -20}, {-15, 3, -18}, kAll,
         QueryTriggers::UseGlobal},
        {"into the corner of the post's bounds, past the post", {1.35f, 10, 0}, {1.35f, 10, 7.3f},
         {1.35f, 10, 7.7f}, kAll, QueryTriggers::UseGlobal},
        {"first point at the start: a segment of no length", {0, 0, -1}, {0, 0, -1}, {0, 0, 30}, kAll,
         QueryTriggers::UseGlobal},
    };
    std::vector<Vec3> to;
    for (const Fan& f : fans) {
        SCOPED_TRACE(f.name);
        to.clear();
        // Dividing by 39 for 40 points makes the first one the start and the last one the end.
        for (int i = 0; i < 40; ++i) to.push_back(glm::mix(f.start, f.end, float(i) / 39.0f));
        int expected = -1;
        RaycastHit one;
        // Stops at the first segment that hits, leaving its details in `one`. In the sweep without
        // triggers the end points climb by 1/3 from z = -1, and Near begins at 4.5, so index 17,
        // ending at z = 4.667, is the first to hit.
        for (size_t i = 0; i < to.size() && expected < 0; ++i)
            if (physics.Linecast(f.from, to[i], f.mask, &one, f.triggers)) expected = int(i);
        RaycastHit each;
        EXPECT_EQ(physics.LinecastEach(f.from, to, f.mask, &each, f.triggers), expected);
        EXPECT_EQ(physics.LinecastEach(f.from, to, f.mask, nullptr, f.triggers), expected);
        if (expected < 0) continue;
        // Compared exactly, with no tolerance: the batch call has to give the very values the
        // single linecast gives.
        EXPECT_EQ(each.collider, one.collider);
        EXPECT_EQ(each.point, one.point);
        EXPECT_EQ(each.normal, one.normal);
        EXPECT_EQ(each.distance, one.distance);
    }
    EXPECT_EQ(physics.LinecastEach({0, 0, 0}, std::span<const Vec3>(), kAll), -1);
    // Behind a body passed over for one mask, its cell still answers to a mask that takes it.
    to.assign({Vec3(3, 0, 3), Vec3(3, 0, 6)});
    RaycastHit hit;
    // The first segment ends at z = 3, short of the cell's face at 4.5, and the second runs
    // through to z = 6, so the answer is index 1.
    ASSERT_EQ(physics.LinecastEach({3, 0, -5}, to, kWalls, &hit, QueryTriggers::Ignore), 1);
    EXPECT_EQ(hit.gameObject(), cell);
}

TEST(PhysicsSettingsTest, LayerNamesAndBadSettings) {
    PhysicsSettings s = QuerySettings();
    EXPECT_EQ(s.NameToLayer("Walls"), 8);
    EXPECT_EQ(s.NameToLayer("Ignore Raycast"), 2);
    EXPECT_EQ(s.NameToLayer("Nowhere"), -1);
    // A mask holds one bit per named layer: bit 0 for Default and bit 8 for Walls, 257 together.
    EXPECT_EQ(s.GetMask("Default", "Walls").value, (1u << 0) | (1u << 8));
    EXPECT_EQ(s.Check(), "");

    struct Bad {
        const char* what;
        std::function<void(PhysicsSettings&)> spoil;
        // The settings field that the error text must begin with.
        const char* field;
    };
    // Each entry spoils one field of otherwise valid settings. The layer rows pin down three rules
    // besides the limit on their number: layer 2 keeps its name, that name may not appear on
    // another layer, and two layers may not both be called Walls.
    const Bad bad[] = {
        {"33 layers", [](PhysicsSettings& p) { p.layerNames.resize(33); }, "layerNames"},
        {"layer 2 renamed", [](PhysicsSettings& p) { p.layerNames[2] = "Floor"; }, "layerNames"},
        {"ignore name elsewhere", [](PhysicsSettings& p) { p.layerNames[5] = "Ignore Raycast"; }, "layerNames"},
        {"duplicate", [](PhysicsSettings& p) { p.layerNames[3] = "Walls"; }, "layerNames"},
        {"zero step", [](PhysicsSettings& p) { p.fixedTimeStep = 0; }, "fixedTimeStep"},
        {"nan gravity", [](PhysicsSettings& p) { p.gravity.y = std::nanf(""); }, "gravity"},
    };
    World world;
    PhysicsSystem& physics = PhysicsSystem::Install(world, QuerySettings());
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.what);
        PhysicsSettings p = QuerySettings();
        b.spoil(p);
        // rfind with start position 0 can match only at the very beginning, so this is a prefix
        // test.
        EXPECT_EQ(p.Check().rfind(b.field, 0), 0u) << p.Check();
        EXPECT_FALSE(physics.SetSettings(p));
        EXPECT_EQ(physics.NameToLayer("Walls"), 8);  // the old settings stay
    }
}

}  // namespace
}  // namespace tether::test

namespace tether::test {
namespace {

// Puts Plane at index 6, the layer number that the mask and the test both use; the three have to
// change together.
PhysicsSettings PlaneSettings() {
    PhysicsSettings s;
    s.layerNames = {"Default", "", "Ignore Raycast", "", "", "", "Plane"};
    s.queryOnlyLayers = LayerMask::Only(6);
    return s;
}

class QueryOnlyLayerTest : public PhysicsTest {
protected:
    QueryOnlyLayerTest() : PhysicsTest(PlaneSettings()) {}
};

}  // namespace

// A drag plane on a query-only layer: rays find it, while a falling ball passes through it untouched.
TEST_F(QueryOnlyLayerTest, CastsSeeItAndBodiesPassThrough) {
    std::vector<PhysicsCall> calls;
    GameObject* plane = Object("Plane", {0, 0, 0});
    plane->SetLayer(6);
    Box(plane, Vec3(20, 0.1f, 20));
    GameObject* ball = Object("Ball", {0, 2, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    Body(ball);
    ball->AddComponent<Recorder>()->log = &calls;
    Frame();
    RaycastHit hit;
    // The mask takes in layer 6 alone, and the ray comes down at x = 1, z = 1, beside the ball.
    ASSERT_TRUE(physics.Raycast({1, 5, 1}, {0, -1, 0}, 100, LayerMask::Only(6), &hit));
    EXPECT_EQ(&hit.collider->gameObject(), plane);
    Frame(60);
    // Had the plane stopped it, the ball would rest near y = 0.35, half the plane's thickness plus
    // its own radius.
    EXPECT_LT(ball->transform().position().y, -1.0f) << "the ball fell through the plane";
    EXPECT_TRUE(calls.empty());
}

}  // namespace tether::test

namespace tether::test {
namespace {

// Debris is index 8, matching the bit set in debrisLayers and the layer the test gives to its
// link.
PhysicsSettings DebrisSettings() {
    PhysicsSettings s;
    s.layerNames = {"Default", "", "Ignore Raycast", "", "", "", "", "", "Debris"};
    s.debrisLayers = LayerMask::Only(8);
    return s;
}

class DebrisLayerTest : public PhysicsTest {
protected:
    DebrisLayerTest() : PhysicsTest(DebrisSettings()) {}
};

}  // namespace

// A debris body falls onto the static floor and rests there, but passes through a resting ball and a
// kinematic panel as if they were not there, and neither of them hears of it.
TEST_F(DebrisLayerTest, TouchesOnlyCollidersWithoutABody) {
    std::vector<PhysicsCall> calls;
    Box(Object("Floor", {0, -0.5f, 0}), Vec3(20, 1, 20));
    GameObject* panel = Object("Panel", {0, 3, 0});
    Box(panel, Vec3(2, 0.1f, 2));
    Body(panel, /*kinematic=*/true);
    panel->AddComponent<Recorder>()->log = &calls;
    GameObject* ball = Object("Ball", {0, 0.3f, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    Body(ball);
    ball->AddComponent<Recorder>()->log = &calls;
    // Starts straight above both the panel and the ball, so it has to pass through each of them to
    // reach the floor.
    GameObject* link = Object("Link", {0, 5, 0});
    link->SetLayer(8);
    Box(link, Vec3(0.2f));
    Body(link);
    Frame(90);
    // Half its 0.2 height above the floor's top at y = 0. Stopped by the panel, it would sit near
    // 3.15.
    EXPECT_NEAR(link->transform().position().y, 0.1f, 0.05f) << "it rests on the floor";
    EXPECT_NEAR(ball->transform().position().x, 0, 1e-4f) << "the ball was not pushed";
    EXPECT_NEAR(ball->transform().position().z, 0, 1e-4f);
    // The log need not be empty, since the ball may report the floor it rests on; what counts is
    // that no entry names the link.
    for (const PhysicsCall& c : calls) EXPECT_NE(c.otherObject, "Link") << c.receiver;
}

}  // namespace tether::test

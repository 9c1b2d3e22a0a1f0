// Bodies: frozen axes, the kinematic switch, impulses, structure changes, collider scaling and
// shapes, hinge joints, determinism, and the data declarations.
#include <cmath>
#include <cstring>
#include <functional>

#include "PhysicsFixture.h"
#include "platform/core/Log.h"

namespace tether::test {
namespace {

// Exercises rigid bodies, colliders and hinges through a real world stepped at 1/60 s, so 30
// frames are half a second of simulated time. The fixture tests build objects, change public
// fields, step with Frame, then read back poses, velocities or ray hits; many changes show only
// after a step, so the frames between a change and its check matter. Table tests keep their cases
// in one world and space them apart so that they cannot touch. The determinism test runs two
// worlds of its own, and the type tests need no world at all.
class BodyTest : public PhysicsTest {};

// Returns the rotation angle between two unit quaternions in radians, from 0 to pi. The absolute
// value is needed because q and -q are the same rotation, and the clamp keeps a dot product
// rounded above 1 from giving NaN. For a quarter turn the dot is 0.7071, acos gives 0.785 and the
// result is 1.571.
float AngleBetween(const Quat& a, const Quat& b) {
    return 2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b))));
}

// A false entry in moves asks for more than little movement: that coordinate must stay bit-equal
// and that velocity component must read exactly zero.
struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    bool gravity;
    bool moves[3];  // position axes expected to change
    bool turns;
};

// Pushes and twists a fresh box per row, then compares its pose after half a second with the pose
// taken before the first step.
TEST_F(BodyTest, FrozenAxesStayPutUnderImpulses) {
    using C = RigidbodyConstraints;
    const FreezeCase cases[] = {
        {"nothing frozen", C::None, false, {true, true, true}, true},
        {"x and rotation", C::FreezePositionX | C::FreezeRotation, false, {false, true, true}, false},
        {"position only", C::FreezePosition, false, {false, false, false}, true},
        {"everything", C::All, false, {false, false, false}, false},
        {"y frozen under gravity", C::FreezePositionY, true, {true, false, true}, true},
    };
    float x = 0;
    for (const FreezeCase& fc : cases) {
        SCOPED_TRACE(fc.name);
        GameObject* o = Object(fc.name, {x, 5, 0});
        // Earlier boxes stay in the world, so each row gets its own place 10 units along x.
        x += 10;
        Box(o);
        Rigidbody* rb = Body(o, false, fc.gravity);
        rb->constraints = fc.constraints;
        // All three components are nonzero, for the push as for the twist, so a free axis must
        // respond and a frozen one has something to resist.
        rb->AddImpulse({3, 2, 1});
        rb->AddTorque({0.5f, 0.7f, 0.3f}, ForceMode::Impulse);
        const Vec3 p0 = o->transform().position();
        const Quat q0 = o->transform().rotation();
        Frame(30);
        const Vec3 p1 = o->transform().position();
        for (int axis = 0; axis < 3; ++axis) {
            if (fc.moves[axis]) {
                EXPECT_GT(std::fabs(p1[axis] - p0[axis]), 0.2f) << "axis " << axis;
            } else {
                // Exact comparison is intended: a solver that let the axis drift and pulled it
                // back would fail here.
                EXPECT_EQ(p1[axis], p0[axis]) << "axis " << axis;
            }
        }
        if (fc.turns) {
            EXPECT_GT(AngleBetween(q0, o->transform().rotation()), 0.1f);
        } else {
            // The largest float below 1 already gives an angle near 7e-4, so this bound passes
            // only when the computed dot product reaches 1.
            EXPECT_LT(AngleBetween(q0, o->transform().rotation()), 1e-5f);
        }
        for (int axis = 0; axis < 3; ++axis) {
            if (!fc.moves[axis]) {
                // Covers gravity too: in the last row the frozen y axis must not build up falling
                // speed behind an unchanged position.
                EXPECT_EQ(rb->velocity[axis], 0.0f) << "axis " << axis;
            }
        }
    }
}

// Follows one piece from held, to released with a push, to held again.
TEST_F(BodyTest, KinematicSwitchAndReleaseImpulse) {
    GameObject* holder = Object("Holder", {0, 5, 0});
    GameObject* o = Object("Piece", {0, 5, 0}, &holder->transform());
    Box(o);
    Rigidbody* rb = Body(o, true);
    rb->mass = 2;
    Frame(20);
    EXPECT_EQ(o->transform().position(), Vec3(0, 5, 0)) << "kinematic: gravity has no hold on it";
    // The release: detached keeping its pose, constraints off, dynamic, pushed along +z at once.
    o->transform().SetParent(nullptr);
    rb->constraints = RigidbodyConstraints::None;
    rb->isKinematic = false;
    // Cleared before the push so that the speed checked below comes from the impulse alone.
    rb->velocity = Vec3(0.0f);
    rb->AddImpulse({0, 0, 3});
    Frame();
    // Impulse over mass: 3 / 2 = 1.5. The mass set while the body was kinematic must therefore
    // count once it is dynamic.
    EXPECT_NEAR(rb->velocity.z, 1.5f, 1e-3f);
    EXPECT_LT(rb->velocity.y, 0.0f);
    Frame(20);
    EXPECT_LT(o->transform().position().y, 4.5f);
    // 21 steps at 1.5 units per second carry it about 0.52 along z, well past the bound.
    EXPECT_GT(o->transform().position().z, 0.3f);
    // Kinematic again: it stays where it is and keeps no velocity of its own.
    rb->isKinematic = true;
    // One step lets the switch take effect before the reference pose is read.
    Frame();
    const Vec3 held = o->transform().position();
    rb->velocity = Vec3(0, 7, 0);  // written by the game, unused while kinematic
    Frame(20);
    EXPECT_EQ(o->transform().position(), held);
    // The step must neither apply the written velocity nor overwrite it.
    EXPECT_EQ(rb->velocity, Vec3(0, 7, 0));
}

// Walks collider ownership through its changes: no body, a body added on the parent, a child moved
// to another body, and the body removed.
TEST_F(BodyTest, BodyAddedOverExistingCollidersTakesThemAndLetsThemGoWhenRemoved) {
    GameObject* link = Object("Link", {0, 3, 0});
    BoxCollider* box = Box(link);
    GameObject* child = Object("Child", {0, 3, 2}, &link->transform());
    BoxCollider* childBox = Box(child);
    Frame();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    Rigidbody* rb = Body(link);
    // Checked with no frame in between: adding the body claims the colliders of its object and of
    // its children at once, unlike the reparenting below, which waits for a step.
    EXPECT_EQ(box->attachedRigidbody(), rb);
    EXPECT_EQ(childBox->attachedRigidbody(), rb);
    Frame(30);
    const float fallen = link->transform().position().y;
    EXPECT_LT(fallen, 2.5f);
    // A ray finds the child where the body carried it.
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, fallen, -5}, {0, 0, 1}, 100, LayerMask::All(), &hit));
    EXPECT_EQ(hit.gameObject(), link);
    EXPECT_EQ(hit.rigidbody(), rb);
    // Reparenting the child under another body moves it to that body at the next step.
    GameObject* other = Object("Other", {10, 0, 0});
    // Kinematic, so that it holds its place while the child changes owner.
    Rigidbody* otherBody = Body(other, true);
    Box(other);
    child->transform().SetParent(&other->transform());
    Frame();
    EXPECT_EQ(childBox->attachedRigidbody(), otherBody);
    // Only the body component is destroyed; the link and its box live on. The frame that follows
    // is needed before the box reports no owner.
    world.Destroy(rb);
    Frame();
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    const float resting = link->transform().position().y;
    Frame(10);
    EXPECT_EQ(link->transform().position().y, resting) << "a collider without a body is static";
}

// The ray origin is relative to the object and also gives the direction, since the ray is cast
// along its negation toward the object's centre. The expected distance is for the first scale,
// before doubling.
struct ScaleCase {
    const char* name;
    std::function<void(GameObject&)> make;
    Vec3 scale;
    Vec3 rayOrigin;
    float expectedDistance;
};

// Measures collider extents from outside: a ray starts 10 units from the centre, so the hit
// distance is 10 minus the collider's reach on that side.
TEST_F(BodyTest, CollidersScaleWithTheirObjectsAndFollowSizeChanges) {
    physics.SetMeshPointsSource([](const GameObject& o, std::vector<Vec3>& out) {
        if (o.name() != "Drawn") return false;
        // The low three bits of i pick the signs of x, y and z, giving the eight corners of a unit
        // cube; i = 5 gives (0.5, -0.5, 0.5).
        for (int i = 0; i < 8; ++i) out.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
        return true;
    });
    // The unit box at scale (2, 1, 3) reaches 1 along x and 1.5 along z, hence 9 and 8.5. The
    // sphere is hit along x, where the scale is 1, so only sizing by the largest axis, 2, gives a
    // reach of 1.
    const ScaleCase cases[] = {
        {"box per axis, x", [this](GameObject& o) { Box(&o); }, {2, 1, 3}, {-10, 0, 0}, 9.0f},
        {"box per axis, z", [this](GameObject& o) { Box(&o); }, {2, 1, 3}, {0, 0, -10}, 8.5f},
        {"sphere by the largest axis", [](GameObject& o) { o.AddComponent<SphereCollider>(); }, {1, 2, 1},
         {-10, 0, 0}, 9.0f},
        {"capsule along x",
         [](GameObject& o) {
             // The height covers the whole capsule with its round ends: 4 / 2 = 2 to the tip, so
             // the ray travels 8.
             auto* c = o.AddComponent<CapsuleCollider>();
             c->direction = CapsuleDirection::X;
             c->height = 4;
         },
         {1, 1, 1}, {-10, 0, 0}, 8.0f},
        {"capsule across its axis", [](GameObject& o) { o.AddComponent<CapsuleCollider>(); }, {1, 1, 1}, {-10, 0, 0},
         9.5f},
        {"hull from points",
         [](GameObject& o) {
             // The ray along +z meets the triangular base at z = -1, which contains the point (0,
             // 0), so the distance is 9.
             auto* m = o.AddComponent<MeshCollider>();
             m->points = {{-1, -1, -1}, {1, -1, -1}, {0, 1, -1}, {0, 0, 1}};
         },
         {1, 1, 1}, {0, 0, -10}, 9.0f},
        {"hull from the drawn mesh", [](GameObject& o) { o.AddComponent<MeshCollider>(); }, {2, 2, 2}, {-10, 0, 0},
         9.0f},
    };
    float y = 0;
    for (const ScaleCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        // Objects of earlier rows are left in place; 20 units of height keep them clear of later
        // rays even after doubling.
        y += 20;
        // The mesh points source answers only to the exact name "Drawn", so the one row with
        // lowercase "drawn" in its label must be renamed to get points.
        GameObject* o = Object(std::string(sc.name).find("drawn") != std::string::npos ? "Drawn" : sc.name, {0, y, 0});
        o->transform().SetLocalScale(sc.scale);
        sc.make(*o);
        Frame();
        RaycastHit hit;
        const Vec3 origin = sc.rayOrigin + Vec3(0, y, 0);
        // The direction has length 10 and is not normalized, yet the expected distances are in
        // world units: 9, not 0.9.
        ASSERT_TRUE(physics.Raycast(origin, -sc.rayOrigin, 100, LayerMask::All(), &hit));
        EXPECT_NEAR(hit.distance, sc.expectedDistance, 0.02f);
        // Doubling the object's scale at run time grows the collider at the next step.
        o->transform().SetLocalScale(sc.scale * 2.0f);
        Frame();
        ASSERT_TRUE(physics.Raycast(origin, -sc.rayOrigin, 100, LayerMask::All(), &hit));
        // Doubling the scale doubles the reach, 10 minus the first distance. For 8.5 the reach
        // goes from 1.5 to 3, so the ray now travels 7.
        EXPECT_NEAR(hit.distance, 10.0f - 2.0f * (10.0f - sc.expectedDistance), 0.04f);
    }
}

// A box that code adds while the game runs wraps the drawn mesh (loose chain links get colliders this
// way); boxes that come with a copied template, and boxes on objects that draw nothing, keep their own
// sizes.
TEST_F(BodyTest, BoxAddedAtRunTimeFitsTheDrawnMeshBounds) {
    // Matches by prefix, so the name "DrawnTemplate" used below would get bounds as well; the
    // template's box is not spared for lack of a mesh.
    physics.SetMeshBoundsSource([](const GameObject& o, Vec3& lo, Vec3& hi) {
        if (o.name().rfind("Drawn", 0) != 0) return false;
        lo = {-0.2f, -0.5f, -0.1f};
        hi = {0.4f, 0.5f, 0.1f};
        return true;
    });
    GameObject* drawn = Object("Drawn", {0, 0, 0});
    drawn->transform().SetLocalScale({2, 1, 1});
    auto* fitted = drawn->AddComponent<BoxCollider>();
    // The centre is the midpoint of the bounds, (-0.2 + 0.4) / 2 = 0.1, and the size is their
    // difference, 0.4 - (-0.2) = 0.6. Both are in the object's own units, so its x scale of 2 does
    // not enter. No frame has run: the fit is done by the time AddComponent returns.
    EXPECT_EQ(fitted->center, Vec3(0.1f, 0.0f, 0.0f));
    EXPECT_NEAR(fitted->size.x, 0.6f, 1e-6f);
    EXPECT_NEAR(fitted->size.y, 1.0f, 1e-6f);
    EXPECT_NEAR(fitted->size.z, 0.2f, 1e-6f);

    GameObject* plain = Object("Plain", {0, 20, 0});
    // The bounds source returns false for this name, so the box keeps its default unit size.
    EXPECT_EQ(plain->AddComponent<BoxCollider>()->size, Vec3(1.0f));

    // A template built outside the scene and copied in: its authored box stays as it was.
    GameObject* templ = world.CreateDetached("DrawnTemplate");
    templ->AddComponent<BoxCollider>()->size = Vec3(3.0f);
    GameObject* copy = world.Instantiate(*templ);
    copy->transform().SetPosition({0, 40, 0});
    EXPECT_EQ(copy->GetComponent<BoxCollider>()->size, Vec3(3.0f));

    Frame();
    // The fitted box scales with its object: x from 2 * -0.2 to 2 * 0.4.
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({-10, 0, 0}, {1, 0, 0}, 100, LayerMask::All(), &hit));
    // The scaled box spans x from -0.4 to 0.8, so the ray from the left travels 10 - 0.4 = 9.6 and
    // the one from the right 10 - 0.8 = 9.2. A box centred on the object would give equal
    // distances.
    EXPECT_NEAR(hit.distance, 9.6f, 0.02f);
    ASSERT_TRUE(physics.Raycast({10, 0, 0}, {-1, 0, 0}, 100, LayerMask::All(), &hit));
    EXPECT_NEAR(hit.distance, 9.2f, 0.02f);
    ASSERT_TRUE(physics.Raycast({-10, 40, 0}, {1, 0, 0}, 100, LayerMask::All(), &hit));
    // The copied box has size 3, so it reaches 1.5 and the ray travels 8.5.
    EXPECT_NEAR(hit.distance, 8.5f, 0.02f);
}

// The four points all lie at y = 0 and enclose no volume, so no hull can be made from them.
TEST_F(BodyTest, DegenerateHullCollidesWithNothingAndSaysSo) {
    // Created before the collider so that it is listening whenever the hull is attempted.
    RecordingLogSink logged;
    GameObject* o = Object("Flat", {0, 0, 0});
    o->AddComponent<MeshCollider>()->points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
    // The second frame shows that the failure is reported once and not again on every step.
    Frame(2);
    EXPECT_FALSE(physics.Raycast({0.5f, 5, 0.5f}, {0, -1, 0}, 100, LayerMask::All()));
    EXPECT_EQ(logged.lines.size(), 1u);
    EXPECT_TRUE(logged.Contains("'Flat'"));
}

// ---- hinges ----

TEST_F(BodyTest, HingeAnchoredToTheWorldKeepsItsPivot) {
    // The bar's centre is at x = 1 and the anchor sits at -1 in its own space, which puts the
    // pivot at the world origin.
    GameObject* bar = Object("Bar", {1, 0, 0});
    Box(bar, {2, 0.2f, 0.2f});
    Body(bar);
    auto* hinge = bar->AddComponent<HingeJoint>();
    hinge->anchor = {-1, 0, 0};
    hinge->axis = {0, 0, 1};
    float worstDrift = 0;
    for (int i = 0; i < 120; ++i) {
        Frame();
        // With the pivot at the origin, the length of its current world position is the drift
        // itself. The worst of 120 frames is kept, so a brief separation counts too.
        worstDrift = std::max(worstDrift, glm::length(bar->transform().TransformPoint(hinge->anchor)));
    }
    EXPECT_TRUE(hinge->isActive());
    EXPECT_NEAR(glm::length(hinge->connectedAnchor), 0.0f, 1e-5f) << "auto-configured at the pivot's world position";
    EXPECT_LT(worstDrift, 0.03f);
    EXPECT_LT(bar->transform().position().y, -0.5f) << "it swung down";
    EXPECT_NEAR(bar->transform().position().z, 0.0f, 1e-3f) << "about the hinge axis only";
}

// Takes one hinge through a moving body, the world, explicit anchors and an inactive partner,
// without recreating the joint.
TEST_F(BodyTest, HingeFollowsItsConnectedBodyAndCanBeReconnected) {
    GameObject* post = Object("Post", {0, 0, 0});
    Box(post, {0.2f, 0.2f, 0.2f});
    Body(post, true);
    GameObject* bar = Object("Bar", {1, 0, 0});
    Box(bar, {2, 0.2f, 0.2f});
    Body(bar);
    auto* hinge = bar->AddComponent<HingeJoint>();
    hinge->anchor = {-1, 0, 0};
    hinge->axis = {0, 0, 1};
    hinge->connectedBody = post->GetComponent<Rigidbody>();
    // Computes the pivot afresh from the bar's current pose on each call.
    auto pivot = [&] { return bar->transform().TransformPoint(hinge->anchor); };
    for (int i = 1; i <= 60; ++i) {
        // Lifts the kinematic post 3 units in steps of 0.05. The pivot starts at the post's
        // centre, so the two should stay together.
        post->transform().SetPosition({0, 3.0f * float(i) / 60.0f, 0});
        Frame();
    }
    Frame(30);
    EXPECT_LT(glm::length(pivot() - post->transform().position()), 0.05f);
    // Let go of the post: the hinge holds to the world where the pivot is now.
    const Vec3 held = pivot();
    hinge->connectedBody = nullptr;
    // The joint must take up the change before the post moves again, or it could still be pulled
    // along.
    Frame();
    for (int i = 1; i <= 30; ++i) {
        // The post climbs from 3 to 6, so a hinge still tied to it would end far outside the
        // tolerance.
        post->transform().SetPosition({0, 3.0f + float(i) / 10.0f, 0});
        Frame();
    }
    EXPECT_LT(glm::length(pivot() - held), 0.05f);
    // Connect again with explicit anchors, as a chain link does: the pivots are pulled together.
    hinge->autoConfigureConnectedAnchor = false;
    // Given in the post's own space: with the post at y = 6 the target is y = 5.6, about 2.6 above
    // the pivot. Automatic configuration is turned off first so that this value is used as
    // written.
    hinge->connectedAnchor = {0, -0.4f, 0};
    hinge->connectedBody = post->GetComponent<Rigidbody>();
    Frame(120);
    EXPECT_LT(glm::length(pivot() - post->transform().TransformPoint({0, -0.4f, 0})), 0.05f);
    // A connected body leaving the world leaves the joint inactive.
    post->SetActive(false);
    Frame();
    EXPECT_FALSE(hinge->isActive());
    // The connectedBody field is not set again, so the joint has to recover by itself once the
    // post returns.
    post->SetActive(true);
    Frame();
    EXPECT_TRUE(hinge->isActive());
}

// ---- determinism ----

std::vector<float> RunScene() {
    // Each run owns its world, so nothing carries over from one run to the next.
    World world;
    PhysicsSystem::Install(world);
    // Derives the tilt from the position, so the crates land at differing angles while the inputs
    // stay the same in both runs. The crate at x = 0.7, z = 0.6 gets Euler angles (4.9, 7.8, 5).
    auto make = [&](const std::string& name, const Vec3& at, const Vec3& size, bool body) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(at);
        o->transform().SetRotation(EulerToQuat({at.x * 7, at.z * 13, 5}));
        o->AddComponent<BoxCollider>()->size = size;
        if (body) o->AddComponent<Rigidbody>();
        return o;
    };
    // The helper tilts everything by at least 5 degrees about z, so the floor is set level again;
    // its top is then at y = 0.
    make("Floor", {0, -0.5f, 0}, {20, 1, 20}, false)->transform().SetRotation(Quat(1, 0, 0, 0));
    std::vector<GameObject*> moving;
    // Lays the crates out four by three, each one unit higher than the last. They are 0.8 wide but
    // 0.7 apart along x, so they strike one another as they fall.
    for (int i = 0; i < 12; ++i)
        moving.push_back(make("Crate" + std::to_string(i), {float(i % 4) * 0.7f, 1.0f + float(i), float(i / 4) * 0.6f},
                              {0.8f, 0.6f, 0.9f}, true));
    GameObject* pusher = make("Pusher", {-5, 0.5f, 0.5f}, {1, 1, 3}, true);
    pusher->GetComponent<Rigidbody>()->isKinematic = true;
    moving.push_back(pusher);
    GameObject* swing = make("Swing", {3, 4, 0}, {1, 0.2f, 0.2f}, true);
    auto* hinge = swing->AddComponent<HingeJoint>();
    hinge->anchor = {-0.5f, 0, 0};
    hinge->axis = {0, 0, 1};
    moving.push_back(swing);
    moving[3]->GetComponent<Rigidbody>()->AddImpulse({1, 0, 0.5f});

    std::vector<float> trace;
    for (int f = 0; f < 180; ++f) {
        // Drives the kinematic pusher from x = -5 to 3.95 over the run, through the area where the
        // crates land.
        pusher->transform().SetPosition({-5 + float(f) * 0.05f, 0.5f, 0.5f});
        world.Step(1.0 / 60.0);
        for (GameObject* o : moving) {
            const Vec3 p = o->transform().position();
            const Quat q = o->transform().rotation();
            // Seven floats per object in the fixed order of the moving list; the offsets used by
            // the determinism test rely on this layout.
            trace.insert(trace.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        }
    }
    return trace;
}

TEST(PhysicsDeterminismTest, SameInputsGiveTheSamePosesFrameForFrame) {
    const std::vector<float> first = RunScene();
    const std::vector<float> second = RunScene();
    ASSERT_EQ(first.size(), second.size());
    // Compares bits, which is stricter than float equality: even 0 against -0 would count as a
    // difference.
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(float)), 0);
    // Something did move: the crates fell and the swing swung.
    const size_t perFrame = 14 * 7;
    EXPECT_LT(first[first.size() - perFrame + 1], 1.5f);
    EXPECT_NE(first[1], first[first.size() - perFrame + 1]);
}

// ---- data declarations ----

TEST(PhysicsTypesTest, RegisteredWithBasesAndFieldsInOrder) {
    TypeRegistry registry;
    RegisterPhysicsTypes(registry);
    const TypeInfo* box = registry.Find("BoxCollider");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->base, nullptr);
    EXPECT_EQ(box->base->name, "Collider");
    std::vector<std::string> names;
    for (const FieldInfo* f : box->AllFields()) names.push_back(f->name);
    // Fields of the base type come first, then the type's own in declaration order.
    EXPECT_EQ(names, (std::vector<std::string>{"isTrigger", "center", "size"}));
    for (const char* name : {"Rigidbody", "SphereCollider", "CapsuleCollider", "MeshCollider", "HingeJoint",
                             "PolygonCollider2D", "Collider"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
    EXPECT_EQ(registry.Find("Collider")->create, nullptr) << "abstract";
    const FieldInfo* constraints = registry.Find("Rigidbody")->FindField("constraints");
    ASSERT_NE(constraints, nullptr);
    ASSERT_EQ(constraints->type->kind, ValueKind::Enum);
    // 64 is 2 to the power 6: one name for each combination of six flags, not just one per flag.
    EXPECT_EQ(constraints->type->enumNames.size(), 64u);
}

// The name table is indexed by numeric value, so each entry must parse back to its own index.
TEST(PhysicsTypesTest, ConstraintNamesReadBackToTheirValues) {
    const auto names = EnumNames(RigidbodyConstraints{});
    for (int v = 0; v < int(names.size()); ++v) {
        SCOPED_TRACE(names[v]);
        const auto parsed = ParseRigidbodyConstraints(names[v]);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(int(*parsed), v);
    }
    using C = RigidbodyConstraints;
    // A full group of axes is written under its group name, and both groups together become "All".
    EXPECT_STREQ(names[int(C::FreezePositionY | C::FreezeRotation)], "FreezePositionY|FreezeRotation");
    EXPECT_STREQ(names[int(C::All)], "All");
    // Order and spaces around the separator do not matter when parsing.
    EXPECT_EQ(ParseRigidbodyConstraints("FreezeRotation | FreezePositionX"), C::FreezePositionX | C::FreezeRotation);
    EXPECT_EQ(ParseRigidbodyConstraints("FreezePosition|FreezeRotation"), C::All);
    // Besides unknown names, an empty part is refused, whether it is the whole text or stands
    // before or after a separator.
    for (const char* bad : {"", "Frozen", "FreezePositionX|", "|None", "FreezePositionW"})
        EXPECT_FALSE(ParseRigidbodyConstraints(bad).has_value()) << bad;
}

// A body at rest sleeps (finished pieces cost nothing); every kind of change wakes it again.
TEST_F(BodyTest, ABodyAtRestSleepsAndEveryChangeWakesIt) {
    // Where moves is false only the waking is checked; no claim is made about the pose.
    struct Case {
        const char* name;
        std::function<void(GameObject& box, Rigidbody& rb, GameObject& floor)> change;
        bool moves;  // physics moves the box after the change
    };
    const Case cases[] = {
        {"velocity set",
         [](GameObject&, Rigidbody& rb, GameObject&) {
             rb.velocity = {2, 0, 0};
         },
         true},
        {"impulse",
         [](GameObject&, Rigidbody& rb, GameObject&) {
             rb.AddImpulse({0, 0, 2});
         },
         true},
        {"moved by the game",
         [](GameObject& box, Rigidbody&, GameObject&) {
             box.transform().SetPosition(box.transform().position() + Vec3(0, 1, 0));
         },
         true},
        {"floor moved away",
         [](GameObject&, Rigidbody&, GameObject& floor) {
             floor.transform().SetPosition(floor.transform().position() + Vec3(0, -3, 0));
         },
         true},
        {"floor removed", [](GameObject&, Rigidbody&, GameObject& floor) { floor.SetActive(false); }, true},
        {"floor shrunk",
         [](GameObject&, Rigidbody&, GameObject& floor) {
             // The floor's top drops from 0.5 to 0.1, which leaves a 0.4 gap under the resting
             // box.
             floor.GetComponent<BoxCollider>()->size = {4, 0.2f, 4};
         },
         true},
        {"mass changed", [](GameObject&, Rigidbody& rb, GameObject&) { rb.mass = 3; }, false},
        {"made kinematic and dynamic again",
         [](GameObject&, Rigidbody& rb, GameObject&) { rb.isKinematic = !rb.isKinematic; }, false},
    };
    float x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* floor = Object("Floor", {x, 0, 0});
        Box(floor, {4, 1, 4});
        // The box's underside starts at y = 1, half a unit above the floor, so it falls briefly
        // before settling.
        GameObject* box = Object("Box", {x, 1.5f, 0});
        x += 20;
        Box(box);
        Rigidbody* rb = Body(box);
        Frame(20);
        EXPECT_FALSE(rb->IsSleeping()) << "a falling or just-landed body is awake";
        Frame(240);
        ASSERT_TRUE(rb->IsSleeping()) << "four seconds at rest";
        EXPECT_EQ(rb->velocity, Vec3(0.0f));
        const Vec3 rest = box->transform().position();
        // Equal positions alone would not show a pose rewritten with the same values, so the stamp
        // is compared too.
        const uint64_t stamp = box->transform().worldStamp();
        Frame(30);
        EXPECT_EQ(box->transform().position(), rest) << "asleep, it stays put";
        EXPECT_EQ(box->transform().worldStamp(), stamp) << "and nothing that reads its pose sees it move";

        c.change(*box, *rb, *floor);
        Frame();
        // The change flips isKinematic, so it is applied twice with a step between: once to
        // kinematic and once back to dynamic. Building a std::string makes this compare text
        // rather than pointers.
        if (c.name == std::string("made kinematic and dynamic again")) {
            EXPECT_FALSE(rb->IsSleeping()) << "kinematic bodies never sleep";
            c.change(*box, *rb, *floor);
            Frame();
        }
        EXPECT_FALSE(rb->IsSleeping()) << "woken";
        // Taken after the step that follows the change, so the one-unit lift in "moved by the
        // game" does not count as movement by physics.
        const Vec3 woken = box->transform().position();
        Frame(10);
        if (c.moves) {
            EXPECT_GT(glm::length(box->transform().position() - woken), 0.05f) << "and moving";
        }
        // Takes the finished pair out of the simulation before the next row starts.
        floor->SetActive(false);
        box->SetActive(false);
    }
}

}  // namespace
}  // namespace tether::test

namespace tether::test {

// A ball asleep on a kinematic panel falls once the panel is moved away from under it (a trapdoor
// opening long after the ball came to rest).
TEST_F(PhysicsTest, ABallAsleepOnAMovedPanelFalls) {
    // The panel's top is at y = 0.05, so the ball of radius 0.3 settles with its centre near 0.35
    // after a drop of about 0.05.
    GameObject* panel = Object("Panel", {0, 0, 0});
    Box(panel, Vec3(2, 0.1f, 2));
    Body(panel, /*kinematic=*/true);
    GameObject* ball = Object("Ball", {0, 0.4f, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.3f;
    Rigidbody* rb = Body(ball);
    Frame(240);
    ASSERT_TRUE(rb->IsSleeping()) << "the ball came to rest and sleeps";
    // The panel now spans x from 2 to 4, leaving nothing under the ball at x = 0. No field of the
    // ball is touched, so only the loss of its support can wake it.
    panel->transform().SetPosition({3, -1, 0});
    Frame(30);
    EXPECT_LT(ball->transform().position().y, -0.5f);
}

}  // namespace tether::test

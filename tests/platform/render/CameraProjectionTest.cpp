// Camera maths without GL: world-to-screen and screen-to-ray agree, on the virtual portrait screen.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/CameraProjection.h"
#include "platform/render/RenderSystem.h"

namespace tether {
namespace {

// Checks that the camera's conversions between world and screen undo one another, agree with its
// matrices and stay finite for unusable fields of view. Most tests set up a CameraProjection by
// hand, project a point to pixels on a 1080 by 1920 screen and send a ray back; DistanceToRay then
// measures how far the ray passes from the point, which needs a direction of unit length. The
// later tests go through Camera components in a World, with and without a RenderSystem, and check
// which camera counts as the main one and that conversions follow its transform.
float DistanceToRay(const Ray& ray, const Vec3& p) {
    Vec3 d = p - ray.origin;
    return glm::length(d - ray.direction * glm::dot(d, ray.direction));
}

struct CameraCase {
    const char* name;
    Vec3 position;
    Vec3 euler;
    float fov;
};

const CameraCase kCameras[] = {
    {"straight down", {0, 20, 0}, {90, 0, 0}, 60},
    {"tilted board view", {0, 18, -9}, {62, 0, 0}, 45},
    {"turned and rolled", {-6, 12, -10}, {45, 30, 10}, 75},
};

// Every point has to lie in front of each camera above, as the tests assert a positive depth. Seen
// from the first camera, at y = 20 looking down, the point at y = 1.5 has depth 18.5.
const Vec3 kPoints[] = {{0, 0, 0}, {4, 0, 3}, {-5, 0, -2}, {2.5f, 1.5f, 7}, {-3, 0.2f, 9}, {0.1f, -1, 0.3f}};

// A field of view of 0 (or NaN, or past a half turn) from data or code gives the nearest usable view,
// never a degenerate matrix or a screen point at infinity.
TEST(CameraProjectionTest, UnusableFieldsOfViewAreClamped) {
    // NaN has a row of its own because comparisons with it are false, so a plain min and max clamp
    // can let it through. It must end up at the minimum, like 0 and negative angles.
    const struct {
        float fov;
        float usedAs;
    } cases[] = {{0.0f, CameraProjection::kMinFieldOfView},
                 {-30.0f, CameraProjection::kMinFieldOfView},
                 {std::nanf(""), CameraProjection::kMinFieldOfView},
                 {500.0f, CameraProjection::kMaxFieldOfView}};
    for (const auto& c : cases) {
        CameraProjection bad, good;
        bad.position = good.position = {0, 10, 0};
        bad.rotation = good.rotation = EulerToQuat({90, 0, 0});
        bad.fieldOfView = c.fov;
        good.fieldOfView = c.usedAs;
        const Vec3 p = bad.WorldToScreenPoint({1, 0, 2});
        // Checked apart from the equality below, since two infinite coordinates would compare
        // equal and hide the problem.
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y)) << "fov " << c.fov;
        EXPECT_EQ(p, good.WorldToScreenPoint({1, 0, 2})) << "fov " << c.fov;
        EXPECT_EQ(bad.ProjectionMatrix(), good.ProjectionMatrix()) << "fov " << c.fov;
        const Ray ray = bad.ScreenPointToRay({100, 200});
        EXPECT_TRUE(std::isfinite(ray.direction.x) && std::isfinite(ray.direction.z)) << "fov " << c.fov;
    }
}

TEST(CameraProjectionTest, WorldToScreenThenRayPassesThroughThePoint) {
    for (const CameraCase& c : kCameras) {
        CameraProjection cam;
        cam.position = c.position;
        cam.rotation = EulerToQuat(c.euler);
        cam.fieldOfView = c.fov;
        for (const Vec3& p : kPoints) {
            Vec3 s = cam.WorldToScreenPoint(p);
            ASSERT_GT(s.z, 0) << c.name << ": the point must be in front";
            // Only the pixel goes into the ray and the depth is dropped, so the point can be
            // anywhere along it; that is why the distance to the ray is measured rather than an
            // end point.
            Ray ray = cam.ScreenPointToRay(Vec2(s.x, s.y));
            EXPECT_NEAR(glm::length(ray.direction), 1.0f, 1e-5f) << c.name;
            EXPECT_LT(DistanceToRay(ray, p), 1e-3f) << c.name << " point " << p.x << "," << p.y << "," << p.z;
            // The ray starts on the near plane and runs away from the camera.
            EXPECT_NEAR(glm::dot(ray.origin - cam.position, cam.Forward()), cam.nearClip, 1e-4f) << c.name;
            EXPECT_GT(glm::dot(ray.direction, cam.Forward()), 0) << c.name;
            // Depth is the distance along the view axis.
            EXPECT_NEAR(s.z, glm::dot(p - cam.position, cam.Forward()), 1e-4f) << c.name;
        }
    }
}

// The field of view is left at its default, which the edge checks take to be 60 degrees. From 10
// units up, the top edge of the view is then tan(30°) * 10 = 5.774 along z, and the side edge
// 5.774 * 1080 / 1920 = 3.248 along x. Screen y grows upwards, so a point further along +z gets a
// larger y.
TEST(CameraProjectionTest, TopDownViewPutsWorldXRightAndZUpOnTheVirtualScreen) {
    CameraProjection cam;
    cam.position = {0, 10, 0};
    cam.rotation = EulerToQuat({90, 0, 0});
    Vec3 centre = cam.WorldToScreenPoint({0, 0, 0});
    EXPECT_NEAR(centre.x, 540, 1e-3f);
    EXPECT_NEAR(centre.y, 960, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    Vec3 right = cam.WorldToScreenPoint({1, 0, 0});
    Vec3 ahead = cam.WorldToScreenPoint({0, 0, 1});
    EXPECT_GT(right.x, centre.x);
    EXPECT_NEAR(right.y, centre.y, 1e-3f);
    EXPECT_GT(ahead.y, centre.y);
    EXPECT_NEAR(ahead.x, centre.x, 1e-3f);
    // The vertical field of view spans the 1920 pixel height: the top edge is tan(30 deg) * 10 away.
    Vec3 top = cam.WorldToScreenPoint({0, 0, std::tan(30 * kDegToRad) * 10});
    EXPECT_NEAR(top.y, 1920, 0.05f);
    // And the 1080 pixel width is the aspect's share of it.
    Vec3 edge = cam.WorldToScreenPoint({std::tan(30 * kDegToRad) * 10 * 1080.0f / 1920.0f, 0, 0});
    EXPECT_NEAR(edge.x, 1080, 0.05f);
}

TEST(CameraProjectionTest, ScreenCornersGiveRaysThroughTheFrustumEdges) {
    CameraProjection cam;
    cam.position = {0, 10, 0};
    cam.rotation = EulerToQuat({90, 0, 0});
    // The four corners and the centre. With the default view from y = 10, the corner (1080, 1920)
    // should meet the ground near x = 3.25, z = 5.77.
    const Vec2 corners[] = {{0, 0}, {1080, 0}, {1080, 1920}, {0, 1920}, {540, 960}};
    for (Vec2 c : corners) {
        Ray ray = cam.ScreenPointToRay(c);
        // Meet the ground plane y = 0 and map the hit back.
        float t = -ray.origin.y / ray.direction.y;
        Vec3 back = cam.WorldToScreenPoint(ray.GetPoint(t));
        EXPECT_NEAR(back.x, c.x, 0.01f);
        EXPECT_NEAR(back.y, c.y, 0.01f);
    }
}

// A camera that is both turned and rolled is used so that a wrong sign or multiplication order
// can't cancel out, as it might in a straight view. Dividing by w gives coordinates from -1 to 1,
// which are then stretched to pixels: 0 becomes 540 across and 960 up.
TEST(CameraProjectionTest, MatricesAgreeWithTheDirectConversion) {
    CameraProjection cam;
    cam.position = {-6, 12, -10};
    cam.rotation = EulerToQuat({45, 30, 10});
    Mat4 vp = cam.ProjectionMatrix() * cam.ViewMatrix();
    for (const Vec3& p : kPoints) {
        Vec4 clip = vp * Vec4(p, 1);
        // Has to hold before the division below; a point at or behind the eye has no valid screen
        // position.
        ASSERT_GT(clip.w, 0);
        Vec3 ndc = Vec3(clip) / clip.w;
        Vec3 s = cam.WorldToScreenPoint(p);
        EXPECT_NEAR((ndc.x + 1) * 0.5f * 1080, s.x, 0.05f);
        EXPECT_NEAR((ndc.y + 1) * 0.5f * 1920, s.y, 0.05f);
        EXPECT_NEAR(clip.w, s.z, 1e-3f);  // eye depth
    }
}

class HeadlessCameraTest : public ::testing::Test {
protected:
    // The world takes ownership of the render system; `rs` is just a plain pointer to it.
    HeadlessCameraTest() { rs = world.AddSystem(std::make_unique<RenderSystem>()); }
    // Cameras made here look straight down, so the spot below one appears at the centre of the
    // screen.
    Camera* MakeCamera(const char* name, const char* tag, Vec3 pos) {
        GameObject* o = world.CreateObject(name);
        o->SetTag(tag);
        o->transform().SetPosition(pos);
        o->transform().SetRotation(EulerToQuat({90, 0, 0}));
        return o->AddComponent<Camera>();
    }
    World world;
    RenderSystem* rs = nullptr;
};

TEST_F(HeadlessCameraTest, MainCameraIsTheFirstActiveTaggedOne) {
    EXPECT_EQ(Camera::Main(world), nullptr);
    // Made first but without the main tag, so a lookup that went by age alone would return this
    // one.
    MakeCamera("Other", "Untagged", {0, 5, 0});
    Camera* first = MakeCamera("First", "MainCamera", {0, 10, 0});
    Camera* second = MakeCamera("Second", "MainCamera", {0, 20, 0});
    EXPECT_EQ(Camera::Main(world), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), second);
    first->SetEnabled(true);
    EXPECT_EQ(Camera::Main(world), first);  // creation order, not the order of switching on
    first->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(world), second);
    // `first` is still inactive at this point, so once `second` is gone no camera qualifies and
    // the lookup must give null.
    world.Destroy(&second->gameObject());
    world.Step(1.0 / 60);
    EXPECT_EQ(Camera::Main(world), nullptr);
}

TEST_F(HeadlessCameraTest, ConversionsFollowTheCameraObjectAsItMoves) {
    Camera* cam = MakeCamera("Cam", "MainCamera", {0, 10, 0});
    Vec3 p(2, 0, 1);
    Vec3 before = cam->WorldToScreenPoint(p);
    // Puts the camera directly over p, which should then appear at (540, 960). No step runs in
    // between, so the conversion has to read the transform as it is at the time of the call.
    cam->transform().SetPosition({2, 10, 1});
    Vec3 after = cam->WorldToScreenPoint(p);
    EXPECT_NEAR(after.x, 540, 1e-3f);
    EXPECT_NEAR(after.y, 960, 1e-3f);
    EXPECT_GT(before.x, 540);
    Ray ray = cam->ScreenPointToRay(Vec2(after.x, after.y));
    EXPECT_LT(DistanceToRay(ray, p), 1e-3f);
}

// No render system is added to this world, yet the lookup must still find the tagged camera and
// still pass over it once it is disabled.
TEST(CameraMainWithoutRenderSystemTest, FallsBackToASceneQuery) {
    World world;
    GameObject* o = world.CreateObject("Cam");
    o->SetTag("MainCamera");
    Camera* cam = o->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::Main(world), nullptr);
}

}  // namespace
}  // namespace tether

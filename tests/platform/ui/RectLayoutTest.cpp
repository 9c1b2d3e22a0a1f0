// Rectangle layout from anchors, pivots, sizes and scales, and screen points turned into local points.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GameplayHud.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiGeometry.h"

namespace tether {
namespace {

::testing::AssertionResult SameRect(const UiRect& actual, const UiRect& expected) {
    // Corners are compared per component and must differ by less than 0.001 of a pixel. A NaN
    // fails too, as its comparisons are false.
    const float eps = 1e-3f;
    if (glm::all(glm::lessThan(glm::abs(actual.min - expected.min), Vec2(eps))) &&
        glm::all(glm::lessThan(glm::abs(actual.max - expected.max), Vec2(eps))))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "rect (" << actual.min.x << ", " << actual.min.y << ")-(" << actual.max.x << ", "
           << actual.max.y << ") expected (" << expected.min.x << ", " << expected.min.y << ")-("
           << expected.max.x << ", " << expected.max.y << ")";
}

// The expected numbers assume a screen of 1080x1920 with its origin at the bottom left and y up.
// No frame is stepped before most reads, so layout has to be right as soon as a field is set.
class RectLayoutTest : public ::testing::Test {
  protected:
    RectLayoutTest() { canvas = CreateCanvas(world, "Canvas", nullptr, 0); }
    // Sets all five layout inputs, so no case leans on a default. Every call adds a new object
    // named "E"; a null parent makes an element outside any canvas.
    RectTransform* Element(Transform* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position,
                           Vec2 size) {
        RectTransform* r = CreateUiObject(world, "E", parent);
        r->anchorMin = anchorMin;
        r->anchorMax = anchorMax;
        r->pivot = pivot;
        r->anchoredPosition = position;
        r->sizeDelta = size;
        return r;
    }
    World world;
    Canvas* canvas = nullptr;
};

// The expected rectangle follows from two sums. Its size is the anchors' span of the parent plus
// `size`; its pivot sits at the same fraction between the anchors, moved by `position`. For the
// last case below, the anchors span (270, 480) to (810, 960), so the size is 540 + 40 by 480 + 20,
// and the pivot (1, 1) holds the top-right corner at (810, 960), which puts the lower-left one at
// (230, 460).
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, position, size;
    UiRect expected;
};

TEST_F(RectLayoutTest, AnchorsPivotsAndSizesPlaceTheRectangleInTheCanvas) {
    const LayoutCase cases[] = {
        {"centred point anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {{490, 935}, {590, 985}}},
        {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, {{20, 1790}, {220, 1890}}},
        {"bottom-right corner", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50}, {{1020, 10}, {1070, 60}}},
        {"pivot apart from the anchor",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {100, 100},
         {{540, 960}, {640, 1060}}},
        {"stretched with an inset",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-40, -40},
         {{20, 20}, {1060, 1900}}},
        {"top bar stretched across",
         {0, 1},
         {1, 1},
         {0.5f, 1},
         {0, -10},
         {-100, 80},
         {{50, 1830}, {1030, 1910}}},
        {"split anchors, moved",
         {0.25f, 0.25f},
         {0.75f, 0.5f},
         {0.5f, 0.5f},
         {10, 0},
         {0, 0},
         {{280, 480}, {820, 960}}},
        {"split anchors, pivot at a corner, grown",
         {0.25f, 0.25f},
         {0.75f, 0.5f},
         {1, 1},
         {0, 0},
         {40, 20},
         {{230, 460}, {810, 960}}},
    };
    // Elements of earlier cases stay on the canvas as siblings; they don't affect each other's
    // layout.
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* r =
            Element(&canvas->transform(), c.anchorMin, c.anchorMax, c.pivot, c.position, c.size);
        EXPECT_TRUE(SameRect(r->ScreenRect(), c.expected));
        // The local rectangle has the same size, with the pivot at the origin.
        const UiRect local = r->rect();
        // The top-left case, 200x100 with pivot (0, 1), gives (0, -100) to (200, 0).
        EXPECT_TRUE(SameRect(local, {-c.pivot * c.expected.size(), (Vec2(1) - c.pivot) * c.expected.size()}));
    }
}

TEST_F(RectLayoutTest, ChildrenAreLaidOutInTheirParentsRectangleThroughPlainObjects) {
    // The panel covers (20, 1790) to (220, 1890). The inset shrinks that by 20 in each direction,
    // 10 a side, and the badge hangs from its top-right corner.
    RectTransform* panel = Element(&canvas->transform(), {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100});
    RectTransform* inset = Element(&panel->transform(), {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20});
    RectTransform* badge = Element(&panel->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 20});
    EXPECT_TRUE(SameRect(inset->ScreenRect(), {{30, 1800}, {210, 1880}}));
    EXPECT_TRUE(SameRect(badge->ScreenRect(), {{170, 1870}, {220, 1890}}));
    // An object without a RectTransform between two elements does not count as a parent rectangle.
    GameObject* group = world.CreateObject("Group", &panel->transform());
    RectTransform* deep = Element(&group->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 20});
    EXPECT_TRUE(SameRect(deep->ScreenRect(), badge->ScreenRect()));
    EXPECT_EQ(deep->parentRect(), panel);
    // A change of the parent is seen at once by its children.
    panel->anchoredPosition = {120, -30};
    EXPECT_TRUE(SameRect(badge->ScreenRect(), {{270, 1870}, {320, 1890}}));
}

// Which ancestor gives an element its parent rectangle is kept until the scene's structure changes:
// reparenting, and adding or destroying a RectTransform or a Canvas above it, show at the next read.
TEST_F(RectLayoutTest, ParentRectanglesFollowEveryChangeOfTheTree) {
    // `left` covers x 0 to 200 and `right` covers x 880 to 1080, both from the bottom of the
    // screen. `dot` is pinned to the top-right corner of whichever rectangle is its parent, so its
    // position tells which ancestor was used.
    RectTransform* left = Element(&canvas->transform(), {0, 0}, {0, 0}, {0, 0}, {0, 0}, {200, 200});
    RectTransform* right = Element(&canvas->transform(), {1, 0}, {1, 0}, {1, 0}, {0, 0}, {200, 200});
    GameObject* group = world.CreateObject("Group", &left->transform());
    RectTransform* dot = Element(&group->transform(), {1, 1}, {1, 1}, {1, 1}, {0, 0}, {10, 10});
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{190, 190}, {200, 200}}));
    group->transform().SetParent(&right->transform(), false);
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{1070, 190}, {1080, 200}})) << "reparented";
    // The group turns from a pass-through into a parent rectangle. It is 50x50 at the centre of
    // `right`, (980, 100), so its top-right corner is (1005, 125).
    RectTransform* groupRect = group->AddComponent<RectTransform>();
    groupRect->Place({0.5f, 0.5f}, {0, 0}, {50, 50});
    EXPECT_EQ(dot->parentRect(), groupRect);
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{995, 115}, {1005, 125}})) << "a rectangle added above";
    // Only the component is destroyed, so the group and `dot` stay; after the step `dot` falls
    // back to the rectangle of `right`.
    world.Destroy(groupRect);
    world.Step(1.0 / 60.0);
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{1070, 190}, {1080, 200}})) << "and destroyed";
    group->AddComponent<Canvas>();
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{1070, 1910}, {1080, 1920}}))
        << "a canvas above covers the screen";
}

TEST_F(RectLayoutTest, ScaleScalesAnElementAndItsChildrenAboutItsPivot) {
    RectTransform* box =
        Element(&canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    RectTransform* dot = Element(&box->transform(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10});
    // The box grows about its centre (540, 960) from 100 to 200 a side. The dot's centre, on the
    // box's corner, moves from (590, 1010) to (640, 1060), and its own side doubles from 10 to 20.
    box->transform().SetLocalScale({2, 2, 1});
    EXPECT_TRUE(SameRect(box->ScreenRect(), {{440, 860}, {640, 1060}}));
    EXPECT_TRUE(SameRect(dot->ScreenRect(), {{630, 1050}, {650, 1070}}));
    // The layout rectangle itself is unscaled.
    EXPECT_TRUE(SameRect(box->rect(), {{-50, -50}, {50, 50}}));
}

TEST_F(RectLayoutTest, ACanvasCoversTheScreenWhateverItsOwnLayoutSays) {
    RectTransform* rect = canvas->rectTransform();
    ASSERT_NE(rect, nullptr);
    // Values that would give a small, shifted rectangle if the canvas obeyed them like an ordinary
    // element.
    rect->sizeDelta = {10, 10};
    rect->anchoredPosition = {300, 300};
    EXPECT_TRUE(SameRect(rect->ScreenRect(), {{0, 0}, {1080, 1920}}));
    EXPECT_EQ(rect->canvas(), canvas);
    // An element outside any canvas is laid out against the screen, and has no canvas to be drawn on.
    RectTransform* loose = Element(nullptr, {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {50, 50});
    EXPECT_TRUE(SameRect(loose->ScreenRect(), {{1020, 10}, {1070, 60}}));
    EXPECT_EQ(loose->canvas(), nullptr);
}

// `screen` is in pixels from the bottom-left corner; `local` is measured from the rectangle's
// pivot, in its unscaled units.
struct PointCase {
    const char* name;
    Vec2 screen;
    Vec2 local;
};

TEST_F(RectLayoutTest, ScreenPointsBecomePointsRelativeToTheRectanglesPivot) {
    // The canvas pivot is its centre, so local is screen minus (540, 960). The last case shows
    // that a point outside the rectangle still converts and returns true.
    RectTransform* canvasRect = canvas->rectTransform();
    const PointCase onCanvas[] = {
        {"centre", {540, 960}, {0, 0}},
        {"bottom-left corner", {0, 0}, {-540, -960}},
        {"top-right corner", {1080, 1920}, {540, 960}},
        {"off the screen", {-100, 2000}, {-640, 1040}},
    };
    for (const PointCase& c : onCanvas) {
        SCOPED_TRACE(c.name);
        // No case expects this start value, so an output left unwritten fails the checks.
        Vec2 local{123, 456};
        EXPECT_TRUE(ScreenPointToLocalPointInRectangle(*canvasRect, c.screen, nullptr, &local));
        EXPECT_NEAR(local.x, c.local.x, 1e-3f);
        EXPECT_NEAR(local.y, c.local.y, 1e-3f);
    }
    // The pivot is the top-left corner at (20, 1890), so (25, 1885) is 5 right of it and 5 below,
    // hence the negative y.
    RectTransform* corner = Element(&canvas->transform(), {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100});
    Vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*corner, {25, 1885}, nullptr, &local));
    EXPECT_NEAR(local.x, 5, 1e-3f);
    EXPECT_NEAR(local.y, -5, 1e-3f);

    RectTransform* scaled =
        Element(&canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    // Different scales on the two axes show up any mix-up between them: (560 - 540) / 2 = 10 and
    // (1000 - 960) / 4 = 10.
    scaled->transform().SetLocalScale({2, 4, 1});
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*scaled, {560, 1000}, nullptr, &local));
    EXPECT_NEAR(local.x, 10, 1e-3f);
    EXPECT_NEAR(local.y, 10, 1e-3f);
    // Back through the element's mapping: the same screen point.
    const Vec2 back = scaled->LocalToScreen().Apply(local);
    EXPECT_NEAR(back.x, 560, 1e-3f);
    EXPECT_NEAR(back.y, 1000, 1e-3f);
}

TEST_F(RectLayoutTest, ConversionRefusesACollapsedRectangleAndANullOutput) {
    RectTransform* flat =
        Element(&canvas->transform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    // With x scaled to zero, every local x lands on the same screen x, so there is no way back
    // from screen to local.
    flat->transform().SetLocalScale({0, 1, 1});
    Vec2 local{7, 8};
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*flat, {540, 960}, nullptr, &local));
    // A refused conversion leaves the caller's value as it was.
    EXPECT_EQ(local, Vec2(7, 8));
    // The canvas rectangle is a good one, so the refusal here comes from the null output alone.
    EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*canvas->rectTransform(), {540, 960}, nullptr, nullptr));
}

// The hit marker's road: a world point, through the main camera to the screen, to a point local to
// the gameplay canvas, set as the marker's anchored position: the marker is centred on that point.
TEST_F(RectLayoutTest, AHitMarkerPlacedFromAWorldPointLandsOnItsScreenPoint) {
    GameObject* camObject = world.CreateObject("Main Camera");
    // Camera::Main below is meant to find this camera by its tag.
    camObject->SetTag(Camera::kMainCameraTag);
    camObject->transform().SetPosition({0, 12, -3});
    camObject->transform().SetRotation(EulerToQuat({70, 0, 0}));
    Camera* camera = camObject->AddComponent<Camera>();
    GameplayHud hud = BuildGameplayHud(world);
    // The canvas carries the camera that the conversion is given, the same one that projects the
    // hit point.
    hud.canvas->worldCamera = camera;
    // A reference, since the loop has to move the marker itself.
    RectTransform& marker = RectOf(*hud.collisionImage);
    // Points on either side of the origin, one of them raised, so that both screen axes and the
    // height take part.
    for (Vec3 hit : {Vec3(2, 0, 3), Vec3(-4, 0.5f, -1), Vec3(0, 0, 0)}) {
        const Vec3 screen = Camera::Main(world)->WorldToScreenPoint(hit);
        Vec2 local;
        RectTransform::ScreenPointToLocalPointInRectangle(
            *hud.canvas->rectTransform(), Vec2(screen.x, screen.y), hud.canvas->worldCamera.Get(), &local);
        // The local point is measured from the canvas pivot and the anchored position from the
        // marker's anchor. The two agree only while that anchor lies on the canvas pivot, and the
        // marker centres on the point only while its own pivot is its centre; a change to either
        // in the HUD layout breaks this.
        marker.anchoredPosition = local;
        const Vec2 centre = marker.ScreenRect().center();
        EXPECT_NEAR(centre.x, screen.x, 1e-2f);
        EXPECT_NEAR(centre.y, screen.y, 1e-2f);
    }
}

}  // namespace
}  // namespace tether

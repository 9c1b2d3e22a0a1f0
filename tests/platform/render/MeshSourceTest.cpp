// Mesh geometry without a GPU: a headless render system resolves the mesh that a renderer draws and
// hands out its points and bounds (for mesh colliders and fitted boxes) exactly as a window run would.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"

namespace tether {
namespace {

MeshShape LinkShape() {
    MeshShape s;
    s.kind = MeshKind::ChainLink;
    s.radius = 0.1f;
    s.length = 0.2f;
    s.tubeRadius = 0.03f;
    s.segments = 12;
    return s;
}

class MeshSourceTest : public ::testing::Test {
  protected:
    MeshSourceTest() : render(*world.AddSystem(std::make_unique<RenderSystem>())) {}
    World world;
    RenderSystem& render;
};

TEST_F(MeshSourceTest, HeadlessRendererGivesTheShapesOwnPointsAndBounds) {
    ASSERT_TRUE(render.headless());
    GameObject* link = world.CreateObject("Link");
    auto* r = link->AddComponent<MeshRenderer>();
    r->shape = LinkShape();
    r->SetEnabled(false);  // a hidden renderer still has its geometry

    Mesh expected;
    BuildMesh(LinkShape(), expected);
    std::vector<Vec3> points{{9, 9, 9}};  // replaced, not appended to
    ASSERT_TRUE(render.MeshPoints(*link, points));
    ASSERT_EQ(points.size(), expected.vertices().size());
    for (size_t i = 0; i < points.size(); ++i) ASSERT_EQ(points[i], expected.vertices()[i].position);
    Vec3 lo, hi;
    ASSERT_TRUE(render.MeshBounds(*link, lo, hi));
    EXPECT_EQ(lo, expected.boundsMin());
    EXPECT_EQ(hi, expected.boundsMax());
    // The link's long axis is y: end radius plus half the straight part plus the tube.
    EXPECT_NEAR(hi.y, 0.1f + 0.1f + 0.03f, 1e-5f);
    EXPECT_EQ(r->mesh(), render.ResolveMesh(*r));

    // A changed shape is rebuilt; a mesh of the caller's wins over the shape.
    r->shape.length = 1.0f;
    ASSERT_TRUE(render.MeshBounds(*link, lo, hi));
    EXPECT_NEAR(hi.y, 0.1f + 0.5f + 0.03f, 1e-5f);
    auto custom = std::make_shared<Mesh>("custom");
    custom->AddVertex({-2, 0, 0}, {0, 1, 0});
    custom->AddVertex({2, 1, 0}, {0, 1, 0});
    custom->AddVertex({0, 0, 3}, {0, 1, 0});
    custom->AddTriangle(0, 1, 2);
    custom->Finish();
    r->SetMesh(custom);
    ASSERT_TRUE(render.MeshPoints(*link, points));
    EXPECT_EQ(points.size(), 3u);
    ASSERT_TRUE(render.MeshBounds(*link, lo, hi));
    EXPECT_EQ(lo, Vec3(-2, 0, 0));
    EXPECT_EQ(hi, Vec3(2, 1, 3));
}

TEST_F(MeshSourceTest, ObjectsThatDrawNoMeshGiveNothing) {
    GameObject* bare = world.CreateObject("Bare");
    GameObject* empty = world.CreateObject("EmptyPolygon");
    empty->AddComponent<MeshRenderer>()->shape.kind = MeshKind::Polygon;  // no outline: an empty mesh
    for (GameObject* o : {bare, empty}) {
        std::vector<Vec3> points;
        Vec3 lo, hi;
        EXPECT_FALSE(render.MeshPoints(*o, points)) << o->name();
        EXPECT_FALSE(render.MeshBounds(*o, lo, hi)) << o->name();
        EXPECT_TRUE(points.empty());
    }
}

}  // namespace
}  // namespace tether

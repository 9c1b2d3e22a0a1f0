// Procedural meshes: consistent winding and normals for lighting and face culling, sizes as asked.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "platform/render/Mesh.h"
#include "platform/render/MeshCache.h"
#include "platform/render/MeshShape.h"

namespace tether {
namespace {

// Checks procedural meshes by properties that hold whatever the tessellation, such as winding,
// closed edges, bounds and covered area, instead of stored vertex lists. Shape prepares a
// description of one kind, a test adjusts its parameters, BuildMesh turns it into a Mesh, and the
// loops walk the index list in steps of three. A polygon has no usable default, since an empty
// outline builds an empty mesh, so Shape gives it an L of area 3 and height 0.5. The cache test at
// the end builds on the same descriptions and compares mesh identity.
MeshShape Shape(MeshKind kind) {
    MeshShape s;
    s.kind = kind;
    if (kind == MeshKind::Polygon) {
        // An L: concave, given clockwise in (x, z).
        s.points = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}};
        s.height = 0.5f;
    }
    return s;
}

// KindNamesRoundTrip compares the length of this list with the number of enum names, so a new kind
// has to be added here too.
const MeshKind kAllKinds[] = {MeshKind::Box,   MeshKind::Sphere,    MeshKind::Cylinder, MeshKind::Torus,
                              MeshKind::Capsule, MeshKind::Plane, MeshKind::ChainLink, MeshKind::Polygon};

TEST(MeshShapeTest, EveryShapeWindsOutwardWithUnitNormals) {
    for (MeshKind kind : kAllKinds) {
        Mesh mesh;
        BuildMesh(Shape(kind), mesh);
        SCOPED_TRACE(std::string(MeshKindName(kind)));
        ASSERT_GT(mesh.TriangleCount(), 0);
        const auto& v = mesh.vertices();
        const auto& idx = mesh.indices();
        for (const MeshVertex& vert : v) ASSERT_NEAR(glm::length(vert.normal), 1.0f, 1e-4f);
        int facingAway = 0;
        for (size_t t = 0; t < idx.size(); t += 3) {
            const MeshVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
            // With counter-clockwise winding this cross product points out of the front side. It
            // is compared with the sum of the corner normals because on a smooth surface no single
            // corner normal has to match the flat face.
            Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            // The length is twice the triangle's area; a collapsed triangle has no direction to
            // judge.
            if (glm::length(face) < 1e-9f) continue;
            if (glm::dot(face, a.normal + b.normal + c.normal) <= 0) ++facingAway;
        }
        EXPECT_EQ(facingAway, 0);
        // Outward: for the closed shapes centred on the origin, normals point away from the centre
        // (the torus and link tubes away from their own ring, checked through the winding above).
        if (kind == MeshKind::Box || kind == MeshKind::Sphere || kind == MeshKind::Capsule) {
            // This cannot hold for a torus, whose inner side faces its centre. On a cube of side
            // 1, a corner at (0.5, 0.5, 0.5) with normal +x gives 0.5.
            for (const MeshVertex& vert : v) EXPECT_GT(glm::dot(vert.normal, vert.position), 0);
        }
    }
}

TEST(MeshShapeTest, ClosedShapesHaveEveryEdgeSharedByTwoTriangles) {
    // Welded by position, a closed surface has each edge used once in each direction.
    for (MeshKind kind : {MeshKind::Box, MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Torus, MeshKind::Capsule,
                          MeshKind::ChainLink, MeshKind::Polygon}) {
        Mesh mesh;
        BuildMesh(Shape(kind), mesh);
        SCOPED_TRACE(std::string(MeshKindName(kind)));
        // Vertices at one place are separate in the mesh when their normals differ, as at a box
        // corner. Rounding to a grid of 1e-4 merges them: 0.25 becomes 2500.
        auto key = [](const Vec3& p) {
            return std::make_tuple(std::lround(p.x * 1e4), std::lround(p.y * 1e4), std::lround(p.z * 1e4));
        };
        std::map<std::pair<decltype(key(Vec3())), decltype(key(Vec3()))>, int> edges;
        const auto& v = mesh.vertices();
        const auto& idx = mesh.indices();
        for (size_t t = 0; t < idx.size(); t += 3) {
            for (int e = 0; e < 3; ++e) {
                auto a = key(v[idx[t + e]].position), b = key(v[idx[t + (e + 1) % 3]].position);
                // An edge whose ends weld together has no length and no neighbour to match.
                if (a == b) continue;
                edges[{a, b}] += 1;
            }
        }
        int open = 0;
        for (const auto& [edge, n] : edges) {
            auto reverse = edges.find({edge.second, edge.first});
            // The count is compared with that of the reverse edge, not with 1, so an edge used
            // twice in both directions still counts as closed.
            if (reverse == edges.end() || reverse->second != n) ++open;
        }
        EXPECT_EQ(open, 0);
    }
}

TEST(MeshShapeTest, SizesFollowTheParameters) {
    struct Case {
        MeshShape shape;
        Vec3 min, max;
    };
    MeshShape box = Shape(MeshKind::Box);
    box.size = {2, 1, 4};
    MeshShape cyl = Shape(MeshKind::Cylinder);
    cyl.radius = 0.25f;
    cyl.height = 3;
    MeshShape cap = Shape(MeshKind::Capsule);
    cap.radius = 0.5f;
    // The height includes both caps: 2 gives y from -1 to 1, of which the straight part is 1 long.
    cap.height = 2;
    MeshShape torus = Shape(MeshKind::Torus);
    torus.radius = 1;
    // The ring lies flat in x and z, reaching 1 + 0.2 = 1.2, and is as thick in y as its tube, 0.2
    // either way.
    torus.tubeRadius = 0.2f;
    MeshShape link = Shape(MeshKind::ChainLink);
    link.radius = 0.2f;
    // The length is the straight part alone, so along y the link reaches 0.3 + 0.2 + 0.05 = 0.55.
    link.length = 0.6f;
    link.tubeRadius = 0.05f;
    MeshShape plane = Shape(MeshKind::Plane);
    plane.size = {3, 0, 5};
    const Case cases[] = {
        {box, {-1, -0.5f, -2}, {1, 0.5f, 2}},
        {cyl, {-0.25f, -1.5f, -0.25f}, {0.25f, 1.5f, 0.25f}},
        {cap, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
        {torus, {-1.2f, -0.2f, -1.2f}, {1.2f, 0.2f, 1.2f}},
        {link, {-0.25f, -0.55f, -0.05f}, {0.25f, 0.55f, 0.05f}},  // long axis y
        {plane, {-1.5f, 0, -2.5f}, {1.5f, 0, 2.5f}},
        {Shape(MeshKind::Polygon), {0, 0, 0}, {2, 0.5f, 2}},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        BuildMesh(c.shape, mesh);
        SCOPED_TRACE(std::string(MeshKindName(c.shape.kind)));
        for (int i = 0; i < 3; ++i) {
            // The tolerance is tight enough that round shapes need vertices right on the axes; a
            // ring whose segments missed them would fall short.
            EXPECT_NEAR(mesh.boundsMin()[i], c.min[i], 1e-4f) << "axis " << i;
            EXPECT_NEAR(mesh.boundsMax()[i], c.max[i], 1e-4f) << "axis " << i;
        }
    }
}

TEST(MeshShapeTest, ExtrudedPolygonTopCoversExactlyTheOutline) {
    for (bool reversed : {false, true}) {
        MeshShape s = Shape(MeshKind::Polygon);
        if (reversed) std::reverse(s.points.begin(), s.points.end());
        Mesh mesh;
        BuildMesh(s, mesh);
        float topArea = 0;
        const auto& v = mesh.vertices();
        const auto& idx = mesh.indices();
        for (size_t t = 0; t < idx.size(); t += 3) {
            const MeshVertex &a = v[idx[t]], &b = v[idx[t + 1]], &c = v[idx[t + 2]];
            // Side walls have normals with y = 0 and the bottom has -1, so this keeps the top cap.
            if (a.normal.y < 0.99f) continue;
            // Counter-clockwise seen from above (+y) in a right-handed frame: cross points up.
            Vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            EXPECT_GT(face.y, 0);
            topArea += glm::length(face) * 0.5f;
        }
        // The L is a 2 x 2 square without a 1 x 1 corner, which leaves 3. Triangles laid across
        // the notch would change the sum.
        EXPECT_NEAR(topArea, 3.0f, 1e-4f) << (reversed ? "counter-clockwise input" : "clockwise input");
    }
}

TEST(MeshShapeTest, DegenerateOutlinesGiveEmptyMeshes) {
    // No points, two points, and three points on one line: none of them encloses an area.
    const std::vector<Vec2> bad[] = {{}, {{0, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}}};
    for (const auto& points : bad) {
        MeshShape s = Shape(MeshKind::Polygon);
        s.points = points;
        Mesh mesh;
        BuildMesh(s, mesh);
        EXPECT_EQ(mesh.TriangleCount(), 0) << points.size() << " points";
    }
}

TEST(MeshShapeTest, KindNamesRoundTrip) {
    for (MeshKind kind : kAllKinds) EXPECT_EQ(ParseMeshKind(MeshKindName(kind)), kind);
    EXPECT_EQ(ParseMeshKind("cube"), std::nullopt);
    EXPECT_EQ(EnumNames(MeshKind{}).size(), std::size(kAllKinds));
}

TEST(MeshCacheTest, EqualShapesShareOneMeshAndPruneDropsUnheldOnes) {
    MeshCache cache;
    MeshShape a = Shape(MeshKind::ChainLink);
    MeshShape b = a;
    b.length = 0.7f;
    auto m1 = cache.Get(a);
    auto m2 = cache.Get(a);
    auto m3 = cache.Get(b);
    EXPECT_EQ(m1, m2);
    EXPECT_NE(m1, m3);
    EXPECT_EQ(cache.size(), 2u);
    // This was the last holder of the second mesh outside the cache, so Prune may drop it; m1 and
    // m2 still hold the first.
    m3.reset();
    cache.Prune();
    EXPECT_EQ(cache.size(), 1u);
    EXPECT_EQ(cache.Get(a), m1);
}

}  // namespace
}  // namespace tether

// Line renderer positions and the flat ribbon built from them.
#include <gtest/gtest.h>

#include <vector>

#include "platform/render/LineRenderer.h"

namespace tether {
namespace {

// Exercises the point storage of a line and the builder that turns points into a flat strip of
// vertices. The storage tests go through a LineRenderer instance, while the ribbon tests call the
// static AppendRibbon with their own points and output vector, so no world or render system is
// needed. The ribbon holds two vertices for every input point, at 2i and 2i + 1, and the width
// checks rely on that pairing.
TEST(LineRendererTest, PositionsKeepTheirCapacityAndIgnoreOutOfRangeIndices) {
    LineRenderer line;
    std::vector<Vec3> pts = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {2, 0, 1}};
    line.SetPositions(pts);
    ASSERT_EQ(line.positionCount(), 4);
    EXPECT_EQ(line.GetPosition(2), Vec3(1, 0, 1));
    const Vec3* storage = line.positions().data();
    line.SetPositionCount(2);
    // Three points fit in the room left by the first four, so the buffer must stay where it was
    // even though the count had dropped to 2.
    line.SetPositions(std::span<const Vec3>(pts.data(), 3));
    EXPECT_EQ(line.positions().data(), storage) << "refilling within the capacity must not reallocate";
    // Growing from 3 to 5 points must fill the tail with zero vectors.
    line.SetPositionCount(5);
    EXPECT_EQ(line.GetPosition(4), Vec3(0));
    // Writes at 7 and -1 are dropped without growing the line, and a read outside the range gives
    // zero.
    line.SetPosition(7, {9, 9, 9});
    line.SetPosition(-1, {9, 9, 9});
    EXPECT_EQ(line.GetPosition(7), Vec3(0));
    EXPECT_EQ(line.positionCount(), 5);
    line.SetPositionCount(-3);
    EXPECT_EQ(line.positionCount(), 0);
}

// The line's length is the sum of its straight segments in 3D, heights included; a line of fewer
// than two points has none.
TEST(LineRendererTest, LengthSumsTheSegments) {
    struct Case {
        std::vector<Vec3> points;
        float length;
    };
    const Case cases[] = {
        {{}, 0.0f},
        {{{3, 1, 2}}, 0.0f},
        {{{0, 0, 0}, {3, 0, 4}}, 5.0f},
        {{{0, 0, 0}, {3, 0, 4}, {3, 0, 4}, {3, 2, 4}}, 7.0f},
    };
    for (const Case& c : cases) {
        LineRenderer line;
        line.SetPositions(c.points);
        EXPECT_FLOAT_EQ(line.Length(), c.length) << c.points.size() << " points";
    }
}

TEST(LineRendererTest, RibbonIsFlatFacingUpAndWidthWide) {
    std::vector<MeshVertex> out;
    std::vector<Vec3> pts = {{0, 1, 0}, {2, 1, 0}, {2, 1, 3}};
    LineRenderer::AppendRibbon(pts, 0.4f, out);
    ASSERT_EQ(out.size(), 6u);
    for (const MeshVertex& v : out) {
        EXPECT_EQ(v.normal, Vec3(0, 1, 0));
        EXPECT_FLOAT_EQ(v.position.y, 1.0f);
    }
    // Ends: perpendicular to their segment, half the width on each side.
    EXPECT_NEAR(glm::length(out[0].position - out[1].position), 0.4f, 1e-5f);
    // The first segment runs along x, so its end pair is spread in z alone and keeps x = 0; the
    // last one runs along z and keeps z = 3.
    EXPECT_NEAR(out[0].position.x, 0, 1e-5f);
    EXPECT_NEAR(out[5].position.z, 3, 1e-5f);
    EXPECT_NEAR(glm::length(out[4].position - out[5].position), 0.4f, 1e-5f);
    // The right-angle joint is mitred: its corners sit 0.2 from both segments' centre lines.
    for (int i : {2, 3}) {
        EXPECT_NEAR(std::fabs(out[i].position.z), 0.2f, 1e-5f);
        EXPECT_NEAR(std::fabs(out[i].position.x - 2), 0.2f, 1e-5f);
    }
}

TEST(LineRendererTest, RibbonCopesWithRepeatedAndReversingPoints) {
    struct Case {
        const char* name;
        std::vector<Vec3> points;
    };
    const Case cases[] = {
        {"repeated point", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}},
        {"all the same point", {{1, 0, 1}, {1, 0, 1}}},
        {"straight back", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}},
        {"vertical segment", {{0, 0, 0}, {0, 2, 0}, {1, 2, 0}}},
    };
    for (const Case& c : cases) {
        std::vector<MeshVertex> out;
        LineRenderer::AppendRibbon(c.points, 0.2f, out);
        ASSERT_EQ(out.size(), c.points.size() * 2) << c.name;
        for (const MeshVertex& v : out) {
            EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.z)) << c.name;
        }
        for (size_t i = 0; i < out.size(); i += 2) {
            // The two sides of one point are compared. For the point where the line turns straight
            // back, an unlimited mitre would have no finite width, hence the cap at twice 0.2.
            float w = glm::length(out[i].position - out[i + 1].position);
            EXPECT_GE(w, 0.2f - 1e-5f) << c.name;
            EXPECT_LE(w, 0.4f + 1e-5f) << c.name;  // mitre limit
        }
    }
    std::vector<MeshVertex> out;
    std::vector<Vec3> one = {{0, 0, 0}};
    // One point gives no direction to be perpendicular to, so no pair is emitted.
    LineRenderer::AppendRibbon(one, 0.2f, out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace tether

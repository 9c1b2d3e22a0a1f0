/*
 * Keeps a list of points behind index checks and turns a polyline into strip vertices. The length
 * and ribbon functions are static and work only on the points passed in. AppendRibbon walks them
 * once, getting sideways directions from SideOf and carrying the latest one over segments that
 * have none.
 */
#include "platform/render/LineRenderer.h"

#include <algorithm>
#include <cmath>

namespace tether {

void LineRenderer::SetPositionCount(int32_t count) { positions_.resize(size_t(std::max(0, count)), Vec3(0)); }

Vec3 LineRenderer::GetPosition(int32_t index) const {
    if (index < 0 || index >= positionCount()) return Vec3(0);
    return positions_[size_t(index)];
}

void LineRenderer::SetPosition(int32_t index, const Vec3& p) {
    if (index < 0 || index >= positionCount()) return;
    positions_[size_t(index)] = p;
}

void LineRenderer::SetPositions(std::span<const Vec3> points) { positions_.assign(points.begin(), points.end()); }

float LineRenderer::PathLength(std::span<const Vec3> points) {
    float total = 0;
    for (size_t i = 0; i + 1 < points.size(); ++i) total += glm::length(points[i + 1] - points[i]);
    return total;
}

namespace {
// The horizontal direction to the left of a segment (seen from above), or none for a vertical or
// zero-length segment.
bool SideOf(const Vec3& a, const Vec3& b, Vec3& side) {
    Vec3 d(b.x - a.x, 0, b.z - a.z);
    float len = glm::length(d);
    // `side` stays untouched here; AppendRibbon relies on that to keep its fallback.
    if (len < 1e-6f) return false;
    d /= len;
    side = Vec3(-d.z, 0, d.x);
    return true;
}
}  // namespace

void LineRenderer::AppendRibbon(std::span<const Vec3> points, float width, std::vector<MeshVertex>& out) {
    size_t n = points.size();
    if (n < 2) return;
    const float half = width * 0.5f;
    const Vec3 up(0, 1, 0);
    // Stays +x when no segment has a side, so a vertical line still gets its full width.
    Vec3 lastSide(1, 0, 0);
    // A segment without a horizontal extent borrows the side of the nearest segment that has one.
    for (size_t i = 0; i + 1 < n; ++i) {
        if (SideOf(points[i], points[i + 1], lastSide)) break;
    }
    for (size_t i = 0; i < n; ++i) {
        Vec3 before = lastSide, after = lastSide;
        bool hasBefore = i > 0 && SideOf(points[i - 1], points[i], before);
        bool hasAfter = i + 1 < n && SideOf(points[i], points[i + 1], after);
        // With a side on one hand only, as at the ends, both take it and the offset is exactly
        // `half`.
        if (!hasBefore) before = hasAfter ? after : lastSide;
        if (!hasAfter) after = before;
        Vec3 miter = before + after;
        float len = glm::length(miter);
        Vec3 offset;
        // Opposite sides cancel out, and normalising their sum would divide by zero.
        if (len < 1e-6f) {
            offset = after * half;  // the line turns straight back
        } else {
            miter /= len;
            float cosHalf = glm::dot(miter, after);
            // Dividing by the cosine keeps the width constant through a joint: a 90 degree turn
            // gives 0.707, so 1.41 * half. Turns sharper than 120 degrees hit the 0.5 floor.
            offset = miter * (half / std::max(cosHalf, 0.5f));
        }
        lastSide = after;
        out.push_back({points[i] + offset, up});
        out.push_back({points[i] - offset, up});
    }
}

}  // namespace tether

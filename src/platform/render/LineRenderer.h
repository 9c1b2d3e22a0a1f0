#pragma once
// A polyline drawn as a flat ribbon facing up (+y), `width` wide, through its positions in order.
//
// Positions are in world space (or local to the object when `useWorldSpace` is false). The position
// list keeps its capacity: setting positions every frame allocates only when the count grows past
// every earlier count. Reading positions out of range gives the zero vector (and is a caller's bug).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/Renderer.h"

namespace tether {

class LineRenderer : public Renderer {
  public:
    static constexpr const char* kTypeName = "LineRenderer";
    using Base = Renderer;
    static void Describe(FieldBuilder<LineRenderer>& b) {
        b.Field<&LineRenderer::positions_>("positions");
        b.Field<&LineRenderer::width>("width");
        b.Field<&LineRenderer::useWorldSpace>("useWorldSpace");
    }

    LineRenderer() : Renderer(Kind::Line) {}

    float width = 0.1f;
    bool useWorldSpace = true;

    int32_t positionCount() const { return int32_t(positions_.size()); }
    // New positions are the zero vector; negative counts count as 0.
    void SetPositionCount(int32_t count);
    Vec3 GetPosition(int32_t index) const;
    void SetPosition(int32_t index, const Vec3& position);
    // Replaces every position (the count becomes points.size()).
    void SetPositions(std::span<const Vec3> points);
    const std::vector<Vec3>& positions() const { return positions_; }
    // Sum of the straight distances between consecutive positions (0 with fewer than two).
    float Length() const { return PathLength(positions_); }
    // The same for any polyline, its segments summed in order.
    static float PathLength(std::span<const Vec3> points);

    // Appends the ribbon of a polyline as a triangle strip, two vertices per point (none for fewer
    // than two points). Joints are mitred, the mitre at most twice the half width.
    static void AppendRibbon(std::span<const Vec3> points, float width, std::vector<MeshVertex>& out);

  private:
    std::vector<Vec3> positions_;
};

}  // namespace tether

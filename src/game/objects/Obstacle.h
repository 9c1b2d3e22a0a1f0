#pragma once
// An obstacle that lines wrap around: its outline is the 2D polygon collider of its own object, laid
// on the ground plane; it shows `errorColor` while the latest crossing test found a line across that
// outline, `normalColor` after a test that found none, and its authored colour before the first test.
//
// An obstacle without a polygon collider or mesh renderer logs once when created and then never
// reports a crossing and never recolours.
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/render/MeshRenderer.h"

namespace tether::game {

class Obstacle : public Component {
  public:
    static constexpr const char* kTypeName = "Obstacle";
    static void Describe(FieldBuilder<Obstacle>& b) {
        b.Field<&Obstacle::normalColor>("normalColor");
        b.Field<&Obstacle::errorColor>("errorColor");
    }
    static void CheckData(const Obstacle& o, FieldProblems& problems);

    Color normalColor{1, 1, 1, 1};
    Color errorColor{1, 0, 0, 1};
    Ref<MeshRenderer> renderer;
    Ref<PolygonCollider2D> polygonCollider;

    void SetErrorState();
    void SetNormalState();
    // The outline's points in the world: scaled by the local x and y scale, turned by the local yaw,
    // moved to the world position. Refills one list owned by the obstacle and returns it; valid until
    // the next call.
    const std::vector<Vec3>& GetCorrectedColliderPoints();
    // Whether a segment of the line crosses an edge of the open outline (the closing edge from the
    // last point to the first is not tested); colours the obstacle by the answer.
    bool IsCrossed(const std::vector<Vec3>& linePoints);

  protected:
    void OnCreated() override;
    void OnSceneStart() override;

  private:
    std::vector<Vec3> corrected_;
    // What corrected_ was computed from: the outline, and the world pose (its transform's world stamp;
    // 0: none).
    std::vector<Vec2> correctedFrom_;
    uint64_t correctedStamp_ = 0;
    // Bounds of corrected_ on the ground (x, z).
    Vec2 correctedLo_{0.0f}, correctedHi_{0.0f};
    bool inert_ = false;
};

}  // namespace tether::game

#pragma once
// A box centred at `center`, edges `size`, in its object's space.
//
// Added by code to an object already in the scene, the box fits the bounds of the mesh its object
// draws (PhysicsSystem::FitToMesh) before its created call; with no drawn mesh it keeps the unit box.
// Boxes from data files and copied templates keep the sizes they were given.
#include "platform/physics/Collider.h"

namespace tether {

class BoxCollider final : public Collider {
public:
    static constexpr const char* kTypeName = "BoxCollider";
    using Base = Collider;
    static void Describe(FieldBuilder<BoxCollider>& b) {
        b.Field<&BoxCollider::center>("center");
        b.Field<&BoxCollider::size>("size");
    }
    Vec3 center{0.0f};
    Vec3 size{1.0f};

    void GetShape(ColliderShape& out) const override;

  protected:
    void OnAddedAtRunTime() override;
};

}  // namespace tether

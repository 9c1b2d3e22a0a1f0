#pragma once
// A sphere at `center`, in its object's space. The radius scales with the largest world-scale axis.
#include "platform/physics/Collider.h"

namespace tether {

class SphereCollider final : public Collider {
public:
    static constexpr const char* kTypeName = "SphereCollider";
    using Base = Collider;
    static void Describe(FieldBuilder<SphereCollider>& b) {
        b.Field<&SphereCollider::center>("center");
        b.Field<&SphereCollider::radius>("radius");
    }
    Vec3 center{0.0f};
    float radius = 0.5f;

    void GetShape(ColliderShape& out) const override;
};

}  // namespace tether

#pragma once
// A box centred at `center`, edges `size`, in its object's space.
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
};

}  // namespace tether

#pragma once
// A capsule at `center` along one of its object's axes. `height` is end to end, caps included; a
// height below twice the radius gives a sphere.
#include <span>

#include "platform/physics/Collider.h"

namespace tether {

enum class CapsuleDirection : int32_t { X, Y, Z };
std::span<const char* const> EnumNames(CapsuleDirection);  // "X", "Y", "Z"

class CapsuleCollider final : public Collider {
public:
    static constexpr const char* kTypeName = "CapsuleCollider";
    using Base = Collider;
    static void Describe(FieldBuilder<CapsuleCollider>& b) {
        b.Field<&CapsuleCollider::center>("center");
        b.Field<&CapsuleCollider::radius>("radius");
        b.Field<&CapsuleCollider::height>("height");
        b.Field<&CapsuleCollider::direction>("direction");
    }
    Vec3 center{0.0f};
    float radius = 0.5f;
    float height = 2.0f;
    CapsuleDirection direction = CapsuleDirection::Y;

    void GetShape(ColliderShape& out) const override;
};

}  // namespace tether

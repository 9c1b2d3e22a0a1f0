#pragma once
// A hinge between the body on this object and `connectedBody` (or the world when it is empty).
//
// The body on the same object is required; without one the joint does nothing (logged once).
// `anchor` and `axis` are in this object's space; `connectedAnchor` is in the connected body's
// object space, or in world space when there is no connected body. With
// `autoConfigureConnectedAnchor` the physics system sets `connectedAnchor` to wherever the anchor is
// when the joint is made (at the first step after it is enabled, and again whenever its fields or the
// connected body change). The two hinged bodies do not collide with each other.
//
// Field changes, a new connected body included, take effect at the next fixed step; a connected body
// that leaves the world leaves the joint inactive until it returns.
#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class Rigidbody;
namespace detail {
struct JointState;
class PhysicsWorld;
}

// Angle limits about the hinge axis, degrees, relative to the pose at which the joint was made.
struct JointLimits {
    float min = 0.0f;
    float max = 0.0f;
    friend bool operator==(const JointLimits&, const JointLimits&) = default;
    static void Describe(StructBuilder<JointLimits>& b) {
        b.Field<&JointLimits::min>("min");
        b.Field<&JointLimits::max>("max");
    }
};

class HingeJoint final : public Component {
public:
    static constexpr const char* kTypeName = "HingeJoint";
    static void Describe(FieldBuilder<HingeJoint>& b) {
        b.Field<&HingeJoint::connectedBody>("connectedBody");
        b.Field<&HingeJoint::anchor>("anchor");
        b.Field<&HingeJoint::connectedAnchor>("connectedAnchor");
        b.Field<&HingeJoint::axis>("axis");
        b.Field<&HingeJoint::autoConfigureConnectedAnchor>("autoConfigureConnectedAnchor");
        b.Field<&HingeJoint::useLimits>("useLimits");
        b.Field<&HingeJoint::limits>("limits");
    }
    ~HingeJoint() override;

    Ref<Rigidbody> connectedBody;
    Vec3 anchor{0.0f};
    Vec3 connectedAnchor{0.0f};
    Vec3 axis{1.0f, 0.0f, 0.0f};
    bool autoConfigureConnectedAnchor = true;
    bool useLimits = false;
    JointLimits limits;

    // Whether the joint currently holds its bodies together.
    bool isActive() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class PhysicsSystem;
    friend class detail::PhysicsWorld;
    detail::JointState* state_ = nullptr;  // owned by the PhysicsSystem while enabled
};

}  // namespace tether

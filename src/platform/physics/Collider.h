#pragma once
// Base of the 3D colliders. A collider gives its object a shape for contacts, trigger volumes and
// casts.
//
// Sizes and centres are in the object's own space and scale with the object's world scale (boxes
// per axis; spheres by the largest axis; capsules: radius by the larger cross axis, height by the
// axis scale). A collider counts for the nearest body at or above its object (see Rigidbody.h);
// with none it is a static collider that follows its transform.
//
// Lifetime: a collider takes part in physics while it is enabled and its object is active in the
// scene. Switching it off or deactivating its object removes it at once: it is no longer hit by
// casts, touches nothing, and a later return starts fresh (an overlap that still holds is reported
// again). Field changes (sizes, centre, isTrigger) take effect at the next fixed step.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class Rigidbody;
namespace detail {
struct ColliderState;
class PhysicsWorld;
}

enum class ColliderShapeKind { Box, Sphere, Capsule, ConvexMesh };

// What a collider asks the physics system to build, in its object's unscaled space.
struct ColliderShape {
    ColliderShapeKind kind = ColliderShapeKind::Box;
    Vec3 center{0.0f};
    Vec3 size{1.0f};        // box: edge lengths
    float radius = 0.5f;    // sphere, capsule
    float height = 2.0f;    // capsule, end to end
    int direction = 1;      // capsule axis: 0 x, 1 y, 2 z
    const std::vector<Vec3>* points = nullptr;  // convex mesh: hull points; owned by the collider
};

class Collider : public Component {
public:
    static constexpr const char* kTypeName = "Collider";
    using Base = Component;
    static void Describe(FieldBuilder<Collider>& b) { b.Field<&Collider::isTrigger>("isTrigger"); }
    ~Collider() override;

    // A trigger volume reports colliders entering it and takes no part in contacts.
    bool isTrigger = false;

    // The body this collider currently counts for; null for a static collider or one that is not
    // in the physics world.
    Rigidbody* attachedRigidbody() const;
    // The object that hears of this collider's contacts and entries: its body's object, or its own.
    GameObject& bodyObject() const;
    // Whether the physics system currently holds this collider.
    bool isInWorld() const { return state_ != nullptr; }

    virtual void GetShape(ColliderShape& out) const = 0;

protected:
    Collider() = default;
    void OnEnabled() final;
    void OnDisabled() final;

private:
    friend class PhysicsSystem;
    friend class detail::PhysicsWorld;
    detail::ColliderState* state_ = nullptr;  // owned by the PhysicsSystem while in the world
};

}  // namespace tether

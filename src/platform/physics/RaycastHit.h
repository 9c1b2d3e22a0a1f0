#pragma once
// The result of a cast. Valid until the hit collider leaves the world or is destroyed: keep a
// Ref<Collider> (not the pointer) for anything that outlives the current call.
#include "platform/core/Math.h"

namespace tether {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct RaycastHit {
    Vec3 point{0.0f};   // world point on the hit surface
    Vec3 normal{0.0f};  // world surface normal at the point, facing the cast
    float distance = 0; // along the cast's direction: to the point for rays, of the sphere's centre for sphere casts
    Collider* collider = nullptr;

    GameObject* gameObject() const;  // the hit collider's own object
    Transform* transform() const;    // the hit collider's own transform
    Rigidbody* rigidbody() const;    // the body the collider counts for, or null
};

// Whether a query reports trigger volumes: as the project setting says, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

}  // namespace tether

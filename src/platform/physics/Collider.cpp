/*
 * Enters a collider into the physics system when it is enabled and takes it out when disabled. In
 * between, state_ leads to the body it counts for, which the raycast hit accessors also reach.
 */
#include "platform/physics/Collider.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RaycastHit.h"

namespace tether {

Collider::~Collider() = default;

Rigidbody* Collider::attachedRigidbody() const {
    // Null has two causes, a static collider or one outside the world; isInWorld() tells them
    // apart.
    return state_ && state_->body ? state_->body->component : nullptr;
}

GameObject& Collider::bodyObject() const {
    Rigidbody* rb = attachedRigidbody();
    return rb ? rb->gameObject() : gameObject();
}

void Collider::OnEnabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->AddCollider(*this);
}

void Collider::OnDisabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->RemoveCollider(*this);
}

GameObject* RaycastHit::gameObject() const { return collider ? &collider->gameObject() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }
// Also null when the hit collider is static.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }

}  // namespace tether

/*
 * Enabling hands the joint to the physics system and disabling takes it back.
 */
#include "platform/physics/HingeJoint.h"

#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"

namespace tether {

HingeJoint::~HingeJoint() = default;

// A registered joint may have no constraint, as when its connected body has left the world.
bool HingeJoint::isActive() const { return state_ && state_->constraint; }

void HingeJoint::OnEnabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->AddJoint(*this);
}

void HingeJoint::OnDisabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->RemoveJoint(*this);
}

}  // namespace tether

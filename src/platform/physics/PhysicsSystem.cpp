/*
 * Checks settings, takes in existing components and forwards steps, queries and registration to
 * one detail::PhysicsWorld, which holds the Bullet side. The settings kept here are handed on only
 * after they pass Check. A step adopts the world's components if that has not happened yet, then
 * simulates, then delivers events. Results come back through the components' transforms and fields
 * and through the hit records of queries.
 */
#include "platform/physics/PhysicsSystem.h"

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/PolygonCollider2D.h"
#include "platform/physics/SphereCollider.h"

namespace tether {

PhysicsSystem::PhysicsSystem(PhysicsSettings settings) : settings_(std::move(settings)) {
    const std::string problem = settings_.Check();
    if (!problem.empty()) {
        Log::Write("physics settings refused: " + problem + "; using the defaults");
        // Unlike SetSettings, there are no earlier settings to keep here, so the defaults step in.
        settings_ = PhysicsSettings{};
    }
    impl_ = std::make_unique<detail::PhysicsWorld>(settings_);
}

// Defined here because the header only declares PhysicsWorld, and the unique_ptr needs the
// complete type to delete it.
PhysicsSystem::~PhysicsSystem() = default;

PhysicsSystem& PhysicsSystem::Install(World& world, PhysicsSettings settings) {
    PhysicsSystem* system = world.AddSystem(std::make_unique<PhysicsSystem>(std::move(settings)));
    system->Adopt(world);
    return *system;
}

// Bodies go first so that each collider finds its body when placed, instead of being placed as
// static and then bound again. Components that are already registered are skipped by the Add
// calls. Joints are only recorded; their constraints are made in the next sync.
void PhysicsSystem::Adopt(World& world) {
    adopted_ = true;
    std::vector<Rigidbody*> bodies;
    world.FindObjectsOfType(bodies);
    for (Rigidbody* b : bodies)
        if (b->IsActiveAndEnabled()) AddBody(*b);
    std::vector<Collider*> colliders;
    world.FindObjectsOfType(colliders);
    for (Collider* c : colliders)
        if (c->IsActiveAndEnabled()) AddCollider(*c);
    std::vector<HingeJoint*> joints;
    world.FindObjectsOfType(joints);
    for (HingeJoint* j : joints)
        if (j->IsActiveAndEnabled()) AddJoint(*j);
}

void PhysicsSystem::SetMeshPointsSource(MeshPointsSource source) { impl_->SetMeshPointsSource(std::move(source)); }

bool PhysicsSystem::FitToMesh(BoxCollider& box) const {
    Vec3 lo, hi;
    if (!meshBounds_ || !meshBounds_(box.gameObject(), lo, hi)) return false;
    // Bounds from (-1, 0, 0) to (3, 2, 2) give centre (1, 1, 1) and size (4, 2, 2). The next sync
    // notices the change and rebuilds the shape.
    box.center = (lo + hi) * 0.5f;
    box.size = hi - lo;
    return true;
}

bool PhysicsSystem::SetSettings(const PhysicsSettings& settings) {
    const std::string problem = settings.Check();
    if (!problem.empty()) {
        Log::Write("physics settings refused: " + problem);
        return false;
    }
    settings_ = settings;
    impl_->ApplySettings(settings_);
    return true;
}

bool PhysicsSystem::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                            RaycastHit* hit, QueryTriggers triggers) {
    return impl_->Raycast(origin, direction, maxDistance, mask, hit, triggers);
}

bool PhysicsSystem::Linecast(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers) {
    return Linecast(from, to, mask, nullptr, triggers);
}

bool PhysicsSystem::Linecast(const Vec3& from, const Vec3& to, LayerMask mask, RaycastHit* hit,
                             QueryTriggers triggers) {
    const Vec3 d = to - from;
    const float len = glm::length(d);
    // Coinciding points give no direction to cast along; written this way, the test also rejects a
    // NaN length.
    if (!(len > 0)) return false;
    return impl_->Raycast(from, d, len, mask, hit, triggers);
}

int PhysicsSystem::LinecastEach(const Vec3& from, std::span<const Vec3> to, LayerMask mask, RaycastHit* hit,
                                QueryTriggers triggers) {
    return impl_->LinecastEach(from, to, mask, hit, triggers);
}

bool PhysicsSystem::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                               LayerMask mask, RaycastHit* hit, QueryTriggers triggers) {
    return impl_->SphereCast(origin, radius, direction, maxDistance, mask, hit, triggers);
}

void PhysicsSystem::FixedStep(World& world, float dt) { Simulate(world, dt); }

// Events go out only after the whole step, so handlers see transforms and velocities already
// written back.
void PhysicsSystem::Simulate(World& world, float dt) {
    if (!adopted_) Adopt(world);
    // Zero, negative and NaN steps stop here, after adoption but before anything moves.
    if (!(dt > 0)) return;
    impl_->Step(dt);
    impl_->DeliverEvents();
}

// Damping is derived from the step length, so the last one is reused; a different value would
// count as a field change and wake every dynamic body.
void PhysicsSystem::SyncTransforms() { impl_->Sync(impl_->lastStep()); }

btDiscreteDynamicsWorld& PhysicsSystem::bulletWorld() { return impl_->bullet(); }
size_t PhysicsSystem::bodyCount() const { return impl_->bodyCount(); }
size_t PhysicsSystem::colliderCount() const { return impl_->colliderCount(); }
size_t PhysicsSystem::jointCount() const { return impl_->jointCount(); }

// Adding a registered component or removing an unregistered one does nothing: PhysicsWorld looks
// at the component's state_ first.
void PhysicsSystem::AddCollider(Collider& c) { impl_->AddCollider(c); }
void PhysicsSystem::RemoveCollider(Collider& c) { impl_->RemoveCollider(c); }
void PhysicsSystem::AddBody(Rigidbody& b) { impl_->AddBody(b); }
void PhysicsSystem::RemoveBody(Rigidbody& b) { impl_->RemoveBody(b); }
void PhysicsSystem::AddJoint(HingeJoint& j) { impl_->AddJoint(j); }
void PhysicsSystem::RemoveJoint(HingeJoint& j) { impl_->RemoveJoint(j); }

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Add<Rigidbody>();
    registry.Add<Collider>();
    registry.Add<BoxCollider>();
    registry.Add<SphereCollider>();
    registry.Add<CapsuleCollider>();
    registry.Add<MeshCollider>();
    registry.Add<HingeJoint>();
    registry.Add<PolygonCollider2D>();
}

}  // namespace tether

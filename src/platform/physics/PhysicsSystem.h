#pragma once
// The physics world of one World: bodies, colliders, joints, casts, contacts and trigger entries, on
// Bullet (single-threaded, fixed step).
//
// Sections: set-up | settings and layers | queries | stepping | internals for tests and benchmarks.
//
// Ownership: the system owns every Bullet object. Components register themselves when they become
// active and enabled (Collider, Rigidbody, HingeJoint: OnEnabled) and leave at OnDisabled, which the
// World also calls before destroying them; destroying a body takes its joints' constraints down with
// it. Components that were already active when the system was added join at its first fixed step.
//
// One fixed step (System::FixedStep, frame phase 4), in this order:
//   1. Sync: body fields that changed (kinematic flag, mass, drag, gravity, constraints, velocities
//      written by the game, queued forces); collider sizes; world poses of kinematic bodies and of
//      colliders without a body, read from their transforms (so moving an object or one of its
//      parents moves its collider); a dynamic body whose transform the game set since the last step
//      is teleported there; joints made or remade.
//   2. Bullet steps once by dt.
//   3. Dynamic bodies write their world pose to their transforms and their velocities to their fields.
//   4. Contacts and trigger entries that began in this step are delivered through
//      GameObject::SendContactBegan / SendTriggerEntered: first contacts, then trigger entries, each
//      sorted by the serials of the pair (registration order). A call is skipped when either side has
//      left the world or its object is no longer active (for instance because of an earlier call).
//
// Reporting rules. A pair is considered only when at least one side belongs to a body (dynamic or
// kinematic); two colliders of the same body never meet; two trigger volumes never meet.
//   Contact began: once when two bodies (a body-less collider counts as its own body) start touching,
//   that is when some point of them interpenetrates; they stop touching when no contact point is left
//   within Bullet's contact-breaking distance. Kinematic bodies report contacts with kinematic bodies
//   and static colliders too. Each side's body object gets a Contact naming the other side.
//   Trigger entered: once each time a collider starts overlapping a trigger volume: the trigger's own
//   object gets the entering collider, the entering collider's body object gets the trigger. A
//   compound body entering with several colliders reports each of them.
//
// Queries read the world as of the last step, plus colliders that joined since (their pose when
// they joined); call SyncTransforms first to include poses and fields set since. A ray that starts
// inside a collider does not report that collider; a sphere cast does not report colliders that the
// sphere already overlaps where it starts. Both still report colliders further along.
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/core/TypeInfo.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/RaycastHit.h"

class btDiscreteDynamicsWorld;

namespace tether {

class BoxCollider;
class Collider;
class GameObject;
class HingeJoint;
class Rigidbody;
class World;

namespace detail {
class PhysicsWorld;
}

class PhysicsSystem final : public System {
public:
    static constexpr float kInfinity = 1e30f;  // any larger distance, or +inf, means "no limit"

    explicit PhysicsSystem(PhysicsSettings settings = {});
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // ---- set-up ----
    // Makes a system with `settings`, adds it to `world` and takes in the components already there.
    static PhysicsSystem& Install(World& world, PhysicsSettings settings = {});
    // Vertex positions (object space) of the mesh drawn by an object, for mesh colliders without
    // points. Returns false when the object draws no mesh.
    using MeshPointsSource = std::function<bool(const GameObject&, std::vector<Vec3>& out)>;
    void SetMeshPointsSource(MeshPointsSource source);
    // Bounds (object space) of the mesh drawn by an object, for boxes fitted to it. Returns false when
    // the object draws no mesh.
    using MeshBoundsSource = std::function<bool(const GameObject&, Vec3& min, Vec3& max)>;
    void SetMeshBoundsSource(MeshBoundsSource source) { meshBounds_ = std::move(source); }
    // Sizes and centres the box on the bounds of its object's drawn mesh; false (box unchanged) when
    // there is none. A box added while the game runs does this by itself (BoxCollider.h).
    bool FitToMesh(BoxCollider& box) const;

    // ---- settings and layers ----
    const PhysicsSettings& settings() const { return settings_; }
    // Applies new settings (gravity at once). Settings that fail PhysicsSettings::Check are refused
    // and logged; the old ones stay.
    bool SetSettings(const PhysicsSettings& settings);
    int NameToLayer(std::string_view name) const { return settings_.NameToLayer(name); }
    template <class... Names>
    LayerMask GetMask(Names... names) const {
        return settings_.GetMask(names...);
    }

    // ---- queries ----
    // Nearest hit along a ray from `origin` in `direction` (need not be unit length) up to
    // `maxDistance` (kInfinity: no limit) against colliders on layers in `mask`.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                 RaycastHit* hit = nullptr, QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Whether anything on `mask` lies on the segment from `from` to `to`; the hit nearest `from`.
    bool Linecast(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers = QueryTriggers::UseGlobal);
    bool Linecast(const Vec3& from, const Vec3& to, LayerMask mask, RaycastHit* hit,
                  QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Linecast from `from` to each point of `to` in turn, stopping at the first that hits: its index
    // (with `hit` filled as Linecast fills it), or -1 when none does. The same answer as calling
    // Linecast in a loop; segments that pass no collider's broadphase bounds are not cast at all.
    int LinecastEach(const Vec3& from, std::span<const Vec3> to, LayerMask mask, RaycastHit* hit = nullptr,
                     QueryTriggers triggers = QueryTriggers::UseGlobal);
    // Nearest collider that a sphere of `radius` meets when swept from `origin` along `direction`.
    bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerMask mask,
                    RaycastHit* hit = nullptr, QueryTriggers triggers = QueryTriggers::UseGlobal);

    // ---- stepping ----
    void FixedStep(World& world, float dt) override;
    // One step of `dt` seconds outside the frame loop (tests, tools). Same as FixedStep.
    void Simulate(World& world, float dt);
    // Step 1 of a fixed step on its own: brings the physics world up to date with transforms and
    // fields now.
    void SyncTransforms();

    // ---- internals for tests and benchmarks ----
    btDiscreteDynamicsWorld& bulletWorld();
    size_t bodyCount() const;
    size_t colliderCount() const;
    size_t jointCount() const;

private:
    friend class Collider;
    friend class Rigidbody;
    friend class HingeJoint;
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void AddJoint(HingeJoint& j);
    void RemoveJoint(HingeJoint& j);
    void Adopt(World& world);

    PhysicsSettings settings_;
    std::unique_ptr<detail::PhysicsWorld> impl_;
    MeshBoundsSource meshBounds_;
    bool adopted_ = false;
};

// Registers every physics component type with the data registry.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace tether

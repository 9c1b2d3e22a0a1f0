#pragma once
// Internal to the physics module (tests and benchmarks may include it; game code may not): the
// Bullet side of PhysicsSystem.
//
// Sections: conversions | pose stamps | per-component state | the Bullet world and its filter |
// contact tracking.
//
// Mapping. A Rigidbody is one btRigidBody whose shape is a compound of the solid colliders that
// count for it (an empty shape when it has none); its Bullet frame sits at the centre of mass, which
// is `com` from its object's origin, in the object's axes. A trigger collider, and a solid collider
// without a body, is a btCollisionObject of its own posed from its transform. Every Bullet object
// carries a BulletTag as its user pointer, and every primitive shape its ColliderState, so that any
// Bullet result (a ray hit, a manifold point with its compound child index) names the exact
// collider.
//
// Ownership: PhysicsWorld owns every state record and Bullet object; components hold raw pointers to
// their state only while registered. Nothing here is kept across a registration: a state removed is
// deleted at once, and tracked pairs that name it are dropped.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/PoseStamp.h"
#include "platform/physics/Collider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/PhysicsSettings.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/Rigidbody.h"

namespace tether::detail {

// ---- conversions ----
inline btVector3 ToBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 FromBt(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline Vec3 Abs3(const Vec3& v) { return glm::abs(v); }

// ---- pose stamps ----
using tether::PoseStamp;  // platform/core/PoseStamp.h

struct BodyState;
struct ColliderState;

// User pointer of every Bullet collision object we add.
struct BulletTag {
    BodyState* body = nullptr;          // the body the object counts for (a body's own object: that body)
    ColliderState* collider = nullptr;  // a collider's own object: that collider; null for a body's object
};

inline const BulletTag* TagOf(const btCollisionObject* o) { return static_cast<const BulletTag*>(o->getUserPointer()); }

// ---- per-component state ----
struct ColliderState {
    Collider* component = nullptr;
    uint64_t serial = 0;
    BodyState* body = nullptr;  // bound body: a compound child (solid) or an attached trigger
    bool trigger = false;       // as placed
    // The shape as built.
    ColliderShape built;
    std::vector<Vec3> builtPoints;
    Vec3 builtScale{0.0f};
    std::unique_ptr<btCollisionShape> shape;  // null when degenerate (collides with nothing)
    float volume = 0;
    bool loggedDegenerate = false;
    // Own Bullet object (trigger, or no body).
    std::unique_ptr<btCollisionObject> object;
    BulletTag tag;
    // Own object: its transform's world stamp as posed (0: not posed). Compound child: the chain up to
    // the body's object.
    uint64_t worldStamp = 0;
    PoseStamp stamp;
    btTransform childTransform = btTransform::getIdentity();  // in the body's Bullet frame
    int childIndex = -1;
    int restSteps = 0;  // trigger: steps since it was placed, moved or reshaped

    int layer() const { return component->gameObject().layer(); }
    bool standalone() const { return object != nullptr; }
};

struct BodyState {
    Rigidbody* component = nullptr;
    uint64_t serial = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;
    BulletTag tag;
    std::vector<ColliderState*> solids;    // compound children, by serial once rebuilt
    std::vector<ColliderState*> triggers;  // attached triggers (own objects)
    bool dirty = true;                     // compound and mass properties to rebuild
    Vec3 com{0.0f};                        // centre of mass from the object's origin, object axes, world scale
    Vec3 unitInertia{0.0f};                // principal moments per kilogram, object axes
    Vec3 scale{1.0f};                      // object's world scale (absolute) as built
    uint64_t worldStamp = 0;               // of its transform, as posed
    uint32_t frameRevision = 0;            // bumped when `com` or the shape changes: joints rebuild
    // Fields as applied to Bullet.
    float mass = 0, drag = -1, angularDrag = -1, dampingDt = 0;
    bool useGravity = false, kinematic = false, gravityApplied = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    CollisionDetectionMode ccd = CollisionDetectionMode::Discrete;
    Vec3 appliedGravity{0.0f};
    Vec3 velocity{0.0f}, angularVelocity{0.0f};  // as last written to or read from Bullet
    int restSteps = 0;                           // kinematic: steps since it last moved or changed
    // Dynamic: the pose it has stayed near, and for how long (seconds). A body that keeps within
    // kRestDistance and kRestAngle of one pose for the deactivation time is at rest whatever its
    // speeds read (a hinged chain lying on the board trembles in place for ever).
    btTransform restPose = btTransform::getIdentity();
    float restTime = 0;
    // Awake when the step began. A body asleep before and after a step kept its pose and its (zero)
    // velocities: the write-back passes it by.
    bool activeAtSync = true;
    // Pose before the step, for exact freezing.
    btTransform preStep = btTransform::getIdentity();

    GameObject& object() const { return component->gameObject(); }
    bool dynamic() const { return !kinematic; }
};

struct JointState {
    HingeJoint* component = nullptr;
    uint64_t serial = 0;
    std::unique_ptr<btHingeConstraint> constraint;
    BodyState* a = nullptr;
    BodyState* b = nullptr;
    uint32_t revisionA = 0, revisionB = 0;
    // Fields as applied.
    Handle connected;
    Vec3 anchor{0.0f}, connectedAnchor{0.0f}, axis{0.0f};
    bool autoConfigure = false, useLimits = false;
    JointLimits limits;
    bool dirty = true;
    bool loggedNoBody = false;
};

// ---- contact tracking ----
struct PairKey {
    uint64_t a = 0, b = 0;  // contact: participant serials, a < b; trigger: trigger, other collider
    uint8_t kind = 0;       // 0 contact, 1 trigger
    friend bool operator==(const PairKey&, const PairKey&) = default;
    friend bool operator<(const PairKey& x, const PairKey& y) {
        if (x.kind != y.kind) return x.kind < y.kind;
        if (x.a != y.a) return x.a < y.a;
        return x.b < y.b;
    }
};

// One manifold's run of consecutive contact points (in scan order) that name the same pair.
struct TouchRecord {
    PairKey key;
    uint32_t order = 0;  // of its first point in the scan, for a stable sort
    float minDistance = 0;
    ColliderState* first = nullptr;   // of its first point. Contact: on side a; trigger: the trigger
    ColliderState* second = nullptr;  // contact: on side b; trigger: the other collider
    int manifold = 0;
    int firstPoint = 0, endPoint = 0;  // points [first, end) of the manifold; some may name other pairs
};

// A contact point as the scan reads it: the pair it names, or none (skipped).
struct TouchPoint {
    bool counts = false;
    PairKey key;
    ColliderState* first = nullptr;
    ColliderState* second = nullptr;
    float distance = 0;
    Vec3 point{0.0f};              // contacts only
    Vec3 normalTowardFirst{0.0f};  // contacts only
};

struct ContactEvent {
    Ref<Collider> colliderA, colliderB;
    Ref<GameObject> objectA, objectB;
    int pointCount = 0;
    Vec3 points[Contact::kMaxPoints]{};
    Vec3 normalsTowardA[Contact::kMaxPoints]{};
};

struct TriggerEvent {
    Ref<Collider> trigger, other;
    Ref<GameObject> otherObject;  // the entering collider's body object
};

// ---- the Bullet world ----
class PhysicsWorld;

// Pair rules shared by the broadphase filter and the dispatcher (see PhysicsSystem.h).
// The broadphase group bit of bodies on the settings' debris layers (one Bullet leaves to users).
constexpr int kDebrisFilterGroup = 1 << 6;
bool PairWanted(const btCollisionObject* a, const btCollisionObject* b);

class Dispatcher final : public btCollisionDispatcher {
public:
    using btCollisionDispatcher::btCollisionDispatcher;
    // Bullet's default skips pairs of static and kinematic objects; ours reports them.
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override;
    bool needsResponse(const btCollisionObject* a, const btCollisionObject* b) override;
};

class PairFilter final : public btOverlapFilterCallback {
public:
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};

class PhysicsWorld {
public:
    // Below these speeds (m/s, rad/s) a dynamic body counts as at rest and may fall asleep.
    static constexpr float kSleepLinearSpeed = 0.05f;
    static constexpr float kSleepAngularSpeed = 0.05f;
    // Steps a kinematic body must stay where it is before it sleeps (one for Bullet's velocity of it to
    // fall to zero).
    static constexpr int kKinematicRestSteps = 2;
    // Steps a trigger must stay as it is before it sleeps (the step after a move tests it once more).
    static constexpr int kTriggerRestSteps = 2;
    // How near one pose a trembling dynamic body must stay over Bullet's deactivation time (2 s) to
    // count as at rest: no further than a body at the sleeping speeds would go in that time (units,
    // radians).
    static constexpr float kDeactivationSeconds = 2.0f;
    static constexpr float kRestDistance = kSleepLinearSpeed * kDeactivationSeconds;
    static constexpr float kRestAngle = kSleepAngularSpeed * kDeactivationSeconds;
    // Contact manifolds and collision algorithms held in pools before Bullet turns to the heap.
    static constexpr int kContactPoolSize = 128;

    explicit PhysicsWorld(const PhysicsSettings& settings);
    ~PhysicsWorld();

    btDiscreteDynamicsWorld& bullet() { return *world_; }
    const PhysicsSettings& settings() const { return settings_; }
    void ApplySettings(const PhysicsSettings& settings);
    void SetMeshPointsSource(PhysicsSystem::MeshPointsSource source) { meshPoints_ = std::move(source); }

    // Registration (component OnEnabled / OnDisabled).
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& b);
    void RemoveBody(Rigidbody& b);
    void AddJoint(HingeJoint& j);
    void RemoveJoint(HingeJoint& j);

    // Brings pending structural changes (bodies to rebuild) up to date; cheap when there are none.
    void FlushPending() {
        if (!pending_.empty()) FlushPendingSlow();
    }
    void Sync(float dt);
    void Step(float dt);  // sync, Bullet step, write-back, scan; events are queued
    void DeliverEvents();

    // Queries (PhysicsQueries.cpp).
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RaycastHit* hit,
                 QueryTriggers triggers);
    bool SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance, LayerMask mask,
                    RaycastHit* hit, QueryTriggers triggers);
    int LinecastEach(const Vec3& from, std::span<const Vec3> to, LayerMask mask, RaycastHit* hit,
                     QueryTriggers triggers);

    float lastStep() const { return lastDt_; }
    size_t bodyCount() const { return bodies_.size(); }
    size_t colliderCount() const { return colliders_.size(); }
    size_t jointCount() const { return joints_.size(); }

    // The collider a Bullet result names: `childIndex` is the compound child for a body's object.
    static ColliderState* Resolve(const btCollisionObject* object, int childIndex);

private:
    // Binding (which body a collider counts for, and where it lives in Bullet).
    BodyState* FindBody(const Collider& c) const;
    void Place(ColliderState& c);
    void Unplace(ColliderState& c);
    void Rebind(ColliderState& c);
    void RebindSubtree(GameObject& root);
    void MarkDirty(BodyState& b);
    void FlushPendingSlow();
    // Wakes the dynamic bodies in contact with `object` (it is moving, changing or going away).
    void WakeTouching(const btCollisionObject* object);

    // Shapes and poses (PhysicsShapes.cpp).
    void RefreshAabb(btCollisionObject* o) {
        if (o->getBroadphaseHandle()) world_->updateSingleAabb(o);
    }
    bool ShapeOutdated(ColliderState& c, bool checkScale);
    bool EnsureShape(ColliderState& c);
    void PoseStandalone(ColliderState& c);
    void Rebuild(BodyState& b);
    void SetBodyPose(BodyState& b, bool teleport);
    void ApplyMass(BodyState& b);

    // Per-step sync.
    void SyncBody(BodyState& b, float dt);
    void SyncStandalone(ColliderState& c);
    void SyncJoint(JointState& j);
    // True when a field changed (the body is woken).
    bool ApplyFields(BodyState& b, float dt);
    void SetKinematic(BodyState& b, bool kinematic);
    void DestroyConstraint(JointState& j);
    void DropJointsOf(BodyState& b);
    // Wakes a dynamic body and starts its rest over (something changed it, or what holds it).
    static void Wake(BodyState& b);
    // Wakes the dynamic bodies jointed to `b` (a kinematic body that moved drags them along).
    void WakeJointed(const BodyState& b);
    // Bodies that stayed near one pose long enough are let fall asleep with their island.
    void SettleTrembling(float dt);
    // Whether any Bullet object is awake (a body, a trigger, a kinematic body being moved).
    bool AnyAwake() const;
    void WriteBack();

    // Contacts (PhysicsContacts.cpp).
    void ScanContacts();
    void DropPairsOf(uint64_t serial);

    PhysicsSettings settings_;
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<Dispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    PairFilter filter_;
    btEmptyShape emptyShape_;  // stands in for a collider of no volume
    PhysicsSystem::MeshPointsSource meshPoints_;

    uint64_t nextSerial_ = 1;
    std::vector<std::unique_ptr<BodyState>> bodies_;        // registration order
    std::vector<std::unique_ptr<ColliderState>> colliders_; // registration order
    std::vector<std::unique_ptr<JointState>> joints_;       // registration order
    std::vector<BodyState*> pending_;                       // bodies to rebuild
    float lastDt_ = 1.0f / 60.0f;

    // Scratch, kept between steps so that steady steps allocate nothing.
    std::vector<ColliderState*> scratchColliders_;
    std::vector<Collider*> scratchComponents_;
    std::vector<btScalar> scratchMasses_;
    std::vector<std::pair<int, BodyState*>> scratchOrder_;
    std::vector<TouchRecord> records_;
    std::vector<PairKey> touching_, nextTouching_;
    std::vector<ContactEvent> contactEvents_;
    std::vector<const btDbvtProxy*> scratchCandidates_;  // LinecastEach
    std::vector<TriggerEvent> triggerEvents_;
};

}  // namespace tether::detail

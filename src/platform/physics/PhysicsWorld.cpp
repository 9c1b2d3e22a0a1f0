// Registration, binding of colliders to bodies, the per-step sync and the write-back.
#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/physics/MeshCollider.h"

namespace tether::detail {

namespace {

// ---- Bullet's heap ----
// Bullet allocates and frees small arrays inside every step (a compound shape's contact lists, pair
// arrays). Its allocations go through size-classed free lists instead, so that a steady step reuses
// what the step before freed and never reaches the heap. Blocks are kept, not given back: the lists
// are bounded by the peak use. Installed before main(), ahead of any Bullet allocation; process-wide.
class BulletHeap {
  public:
    static void* Allocate(size_t size) {
        const size_t granules = std::max<size_t>(1, (size + kGranule - 1) / kGranule);
        if (granules > kClasses) return Tag(std::malloc(sizeof(Header) + size), 0);
        std::lock_guard<std::mutex> lock(mutex_);
        Free*& head = free_[granules - 1];
        if (Free* block = head) {
            head = block->next;
            return Tag(block, granules);
        }
        return Tag(std::malloc(sizeof(Header) + granules * kGranule), granules);
    }
    static void Release(void* p) {
        if (!p) return;
        Header* h = static_cast<Header*>(p) - 1;
        if (h->granules == 0) {
            std::free(h);
            return;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        Free* block = reinterpret_cast<Free*>(h);
        Free*& head = free_[h->granules - 1];
        block->next = head;
        head = block;
    }

  private:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kClasses = 64;  // blocks up to 1 KiB; larger ones go to the heap each time
    struct alignas(16) Header {
        size_t granules;  // size class; 0: straight from the heap
    };
    struct Free {
        Free* next;
    };
    static void* Tag(void* raw, size_t granules) {
        if (!raw) return nullptr;
        Header* h = static_cast<Header*>(raw);
        h->granules = granules;
        return h + 1;
    }
    static inline std::mutex mutex_;
    static inline Free* free_[kClasses] = {};
};

// Under AddressSanitizer Bullet keeps the plain heap, so that a block used after Bullet freed it is
// still caught.
#if !defined(__SANITIZE_ADDRESS__)
const bool kBulletHeapInstalled = [] {
    btAlignedAllocSetCustom(&BulletHeap::Allocate, &BulletHeap::Release);
    return true;
}();
#endif

// ---- Bullet's profiler ----
// Bullet times each phase of a step (two clock reads and a walk of its profile tree per phase, some
// thirty a step, and the whole tree reset every step). Nothing here reads those times: its zones are
// made empty, before any step, process-wide.
void EnterNoProfileZone(const char*) {}
void LeaveNoProfileZone() {}
const bool kBulletProfilerOff = [] {
    btSetCustomEnterProfileZoneFunc(&EnterNoProfileZone);
    btSetCustomLeaveProfileZoneFunc(&LeaveNoProfileZone);
    return true;
}();

bool IsTrigger(const BulletTag* t) {
    return t->collider && t->collider->trigger;
}

// A body's own Bullet object with no solid collider has an empty shape and meets nothing.
bool IsEmptyBody(const BulletTag* t) { return !t->collider && t->body->solids.empty(); }

btVector3 AxisFactors(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y, RigidbodyConstraints z) {
    return btVector3(HasAll(c, x) ? 0 : 1, HasAll(c, y) ? 0 : 1, HasAll(c, z) ? 0 : 1);
}
btVector3 LinearFactors(RigidbodyConstraints c) {
    return AxisFactors(c, RigidbodyConstraints::FreezePositionX, RigidbodyConstraints::FreezePositionY,
                       RigidbodyConstraints::FreezePositionZ);
}
btVector3 AngularFactors(RigidbodyConstraints c) {
    return AxisFactors(c, RigidbodyConstraints::FreezeRotationX, RigidbodyConstraints::FreezeRotationY,
                       RigidbodyConstraints::FreezeRotationZ);
}

// Bullet damping d scales velocity by (1 - d)^dt; drag k should scale it by 1 / (1 + k dt).
btScalar DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0) return 0;
    const double perStep = 1.0 / (1.0 + double(drag) * dt);
    return btScalar(std::clamp(1.0 - std::pow(perStep, 1.0 / dt), 0.0, 1.0));
}

int Depth(const Transform& t) {
    int d = 0;
    for (const Transform* p = t.parent(); p; p = p->parent()) ++d;
    return d;
}

}  // namespace

bool PairWanted(const btCollisionObject* a, const btCollisionObject* b) {
    const BulletTag* ta = TagOf(a);
    const BulletTag* tb = TagOf(b);
    if (!ta || !tb) return false;
    if (!ta->body && !tb->body) return false;
    // Query-only colliders are placed with an empty filter mask: they pair with nothing.
    const auto queryOnly = [](const btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        return p && p->m_collisionFilterMask == 0;
    };
    if (queryOnly(a) || queryOnly(b)) return false;
    // Debris bodies carry their own filter group: they meet only colliders without a body.
    const auto debris = [](const btCollisionObject* o) {
        const btBroadphaseProxy* p = o->getBroadphaseHandle();
        return p && (p->m_collisionFilterGroup & kDebrisFilterGroup) != 0;
    };
    if ((debris(a) && tb->body) || (debris(b) && ta->body)) return false;
    if (ta->body == tb->body) return false;
    if (IsTrigger(ta) && IsTrigger(tb)) return false;
    if ((ta->body && IsEmptyBody(ta)) || (tb->body && IsEmptyBody(tb))) return false;
    return true;
}

bool Dispatcher::needsCollision(const btCollisionObject* a, const btCollisionObject* b) {
    // Two objects at rest (a sleeping body, a static collider) keep the contacts they had.
    if (!a->isActive() && !b->isActive()) return false;
    return PairWanted(a, b) && a->checkCollideWith(b) && b->checkCollideWith(a);
}

bool Dispatcher::needsResponse(const btCollisionObject* a, const btCollisionObject* b) {
    const BulletTag* ta = TagOf(a);
    const BulletTag* tb = TagOf(b);
    if (!ta || !tb || IsTrigger(ta) || IsTrigger(tb)) return false;
    const bool dynamicA = !ta->collider && ta->body->dynamic();
    const bool dynamicB = !tb->collider && tb->body->dynamic();
    return dynamicA || dynamicB;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    return PairWanted(static_cast<const btCollisionObject*>(a->m_clientObject),
                      static_cast<const btCollisionObject*>(b->m_clientObject));
}

// ---- construction ----

PhysicsWorld::PhysicsWorld(const PhysicsSettings& settings) : settings_(settings) {
    // Pools sized to what a level touches at once (the busiest shipped level keeps a few dozen
    // manifolds; Bullet's defaults hold 4096 of each and touch every page of them up front); past
    // them Bullet falls back to its heap, whose blocks are kept for reuse.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = kContactPoolSize;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = kContactPoolSize;
    config_ = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher_ = std::make_unique<Dispatcher>(config_.get());
    broadphase_ = std::make_unique<btDbvtBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(), solver_.get(), config_.get());
    world_->getPairCache()->setOverlapFilterCallback(&filter_);
    // We refresh the boxes of what we move ourselves; Bullet refreshes active bodies.
    world_->setForceUpdateAllAabbs(false);
    world_->setGravity(ToBt(settings_.gravity));
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& j : joints_) DestroyConstraint(*j);
    for (auto& c : colliders_) {
        if (c->object) world_->removeCollisionObject(c->object.get());
        if (c->component) c->component->state_ = nullptr;
    }
    for (auto& b : bodies_) {
        world_->removeRigidBody(b->body.get());
        if (b->component) b->component->state_ = nullptr;
    }
    for (auto& j : joints_)
        if (j->component) j->component->state_ = nullptr;
}

void PhysicsWorld::ApplySettings(const PhysicsSettings& settings) {
    settings_ = settings;
    world_->setGravity(ToBt(settings_.gravity));
}

// ---- binding ----

BodyState* PhysicsWorld::FindBody(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->state_) return rb->state_;
    return nullptr;
}

void PhysicsWorld::MarkDirty(BodyState& b) {
    if (!b.dirty || std::find(pending_.begin(), pending_.end(), &b) == pending_.end()) pending_.push_back(&b);
    b.dirty = true;
}

void PhysicsWorld::FlushPendingSlow() {
    // Rebuilding never queues more work: take the list as it is.
    for (size_t i = 0; i < pending_.size(); ++i)
        if (pending_[i]->dirty) Rebuild(*pending_[i]);
    pending_.clear();
}

void PhysicsWorld::Place(ColliderState& c) {
    c.body = FindBody(*c.component);
    c.trigger = c.component->isTrigger;
    EnsureShape(c);
    if (c.body && !c.trigger) {
        c.body->solids.push_back(&c);
        MarkDirty(*c.body);
        return;
    }
    c.object = std::make_unique<btCollisionObject>();
    c.tag = BulletTag{c.body, &c};
    c.object->setUserPointer(&c.tag);
    if (c.shape) c.object->setCollisionShape(c.shape.get());
    else c.object->setCollisionShape(&emptyShape_);
    int flags = btCollisionObject::CF_STATIC_OBJECT;
    if (c.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    c.object->setCollisionFlags(flags);
    if (c.body) c.body->triggers.push_back(&c);
    PoseStandalone(c);
    // A query-only collider pairs with nothing in the broadphase; casts filter by layer themselves.
    const bool queryOnly = settings_.queryOnlyLayers.Contains(c.component->gameObject().layer());
    world_->addCollisionObject(c.object.get(), btBroadphaseProxy::DefaultFilter,
                               queryOnly ? 0 : btBroadphaseProxy::AllFilter);
    world_->updateSingleAabb(c.object.get());
    // A static solid is at rest: Bullet neither refreshes its box every step (PoseStandalone does when it
    // moves) nor tests it against bodies that sleep. A trigger is awake for the steps after it is placed,
    // moved or reshaped (SyncStandalone), so that what it comes to overlap is seen, and sleeps after.
    if (!c.body && !c.trigger) c.object->forceActivationState(ISLAND_SLEEPING);
    c.restSteps = 0;
}

void PhysicsWorld::WakeTouching(const btCollisionObject* object) {
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* other = m->getBody0() == object   ? m->getBody1()
                                         : m->getBody1() == object ? m->getBody0()
                                                                   : nullptr;
        if (!other || other->isStaticOrKinematicObject()) continue;
        const BulletTag* tag = TagOf(other);
        if (tag && tag->body && !tag->collider)
            Wake(*tag->body);
        else
            const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void PhysicsWorld::Wake(BodyState& b) {
    b.body->activate(true);
    b.restPose = b.body->getWorldTransform();
    b.restTime = 0;
}

void PhysicsWorld::WakeJointed(const BodyState& b) {
    for (const auto& j : joints_) {
        if (!j->constraint) continue;
        BodyState* other = j->a == &b ? j->b : j->b == &b ? j->a : nullptr;
        if (other && other->dynamic()) Wake(*other);
    }
}

void PhysicsWorld::Unplace(ColliderState& c) {
    if (c.object) {
        WakeTouching(c.object.get());
        world_->removeCollisionObject(c.object.get());
        c.object.reset();
    }
    if (c.body) {
        std::erase(c.body->triggers, &c);
        if (std::erase(c.body->solids, &c) > 0) {
            // Out of the compound at once: the shape may be replaced before the body is rebuilt.
            if (c.shape) c.body->compound->removeChildShape(c.shape.get());
            MarkDirty(*c.body);
        }
    }
    c.body = nullptr;
    c.childIndex = -1;
    c.stamp.Invalidate();
    c.worldStamp = 0;
    DropPairsOf(c.serial);
}

void PhysicsWorld::Rebind(ColliderState& c) {
    Unplace(c);
    // A collider whose object is going inactive is about to leave: do not place it again.
    if (c.component->IsActiveAndEnabled()) Place(c);
}

void PhysicsWorld::RebindSubtree(GameObject& root) {
    scratchComponents_.clear();
    root.GetComponentsInChildren<Collider>(scratchComponents_);
    for (Collider* col : scratchComponents_)
        if (col->state_ && FindBody(*col) != col->state_->body) Rebind(*col->state_);
}

// ---- registration ----

void PhysicsWorld::AddCollider(Collider& comp) {
    if (comp.state_) return;
    auto state = std::make_unique<ColliderState>();
    ColliderState& c = *state;
    c.component = &comp;
    c.serial = nextSerial_++;
    comp.state_ = &c;
    colliders_.push_back(std::move(state));
    if (auto* mesh = dynamic_cast<MeshCollider*>(&comp); mesh && mesh->points.empty() && meshPoints_)
        meshPoints_(comp.gameObject(), mesh->points);
    Place(c);
}

void PhysicsWorld::RemoveCollider(Collider& comp) {
    ColliderState* c = comp.state_;
    if (!c) return;
    Unplace(*c);
    comp.state_ = nullptr;
    std::erase_if(colliders_, [c](const std::unique_ptr<ColliderState>& s) { return s.get() == c; });
}

void PhysicsWorld::AddBody(Rigidbody& comp) {
    if (comp.state_) return;
    auto state = std::make_unique<BodyState>();
    BodyState& b = *state;
    b.component = &comp;
    b.serial = nextSerial_++;
    b.compound = std::make_unique<btCompoundShape>();
    b.empty = std::make_unique<btEmptyShape>();
    b.mass = std::max(comp.mass, 1e-6f);
    // Added as a dynamic body so that Bullet keeps it among the bodies it integrates; the kinematic
    // flag and the other fields are applied right after.
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, b.empty.get(), btVector3(0, 0, 0));
    b.body = std::make_unique<btRigidBody>(info);
    b.tag = BulletTag{&b, nullptr};
    b.body->setUserPointer(&b.tag);
    // A dynamic body slower than this for Bullet's deactivation time (2 s), with all it touches, sleeps
    // until something changes it or wakes its island; kinematic bodies never sleep.
    b.body->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    comp.state_ = &b;
    bodies_.push_back(std::move(state));
    SetBodyPose(b, true);
    const bool debris = settings_.debrisLayers.Contains(comp.gameObject().layer());
    world_->addRigidBody(b.body.get(),
                         debris ? int(btBroadphaseProxy::DefaultFilter | kDebrisFilterGroup)
                                : int(btBroadphaseProxy::DefaultFilter),
                         btBroadphaseProxy::AllFilter);
    b.body->forceActivationState(ACTIVE_TAG);
    b.velocity = comp.velocity;
    b.angularVelocity = comp.angularVelocity;
    b.body->setLinearVelocity(ToBt(comp.velocity));
    b.body->setAngularVelocity(ToBt(comp.angularVelocity));
    ApplyFields(b, lastDt_);
    MarkDirty(b);
    b.worldStamp = comp.transform().worldStamp();
    // Colliders below that counted for another body (or none) now count for this one.
    RebindSubtree(comp.gameObject());
}

void PhysicsWorld::RemoveBody(Rigidbody& comp) {
    BodyState* b = comp.state_;
    if (!b) return;
    DropJointsOf(*b);
    WakeTouching(b->body.get());
    world_->removeRigidBody(b->body.get());
    comp.state_ = nullptr;
    DropPairsOf(b->serial);
    std::erase(pending_, b);
    // Its colliders go to the next body up, or become static.
    scratchColliders_.assign(b->solids.begin(), b->solids.end());
    scratchColliders_.insert(scratchColliders_.end(), b->triggers.begin(), b->triggers.end());
    for (ColliderState* c : scratchColliders_) {
        // Unplace must not touch the body's lists while we hold them.
        if (c->object) {
            world_->removeCollisionObject(c->object.get());
            c->object.reset();
        }
        c->body = nullptr;
        c->childIndex = -1;
        DropPairsOf(c->serial);
    }
    b->solids.clear();
    b->triggers.clear();
    for (ColliderState* c : scratchColliders_)
        if (c->component->IsActiveAndEnabled()) Place(*c);
    std::erase_if(bodies_, [b](const std::unique_ptr<BodyState>& s) { return s.get() == b; });
}

void PhysicsWorld::AddJoint(HingeJoint& comp) {
    if (comp.state_) return;
    auto state = std::make_unique<JointState>();
    state->component = &comp;
    state->serial = nextSerial_++;
    comp.state_ = state.get();
    joints_.push_back(std::move(state));
}

void PhysicsWorld::RemoveJoint(HingeJoint& comp) {
    JointState* j = comp.state_;
    if (!j) return;
    DestroyConstraint(*j);
    comp.state_ = nullptr;
    std::erase_if(joints_, [j](const std::unique_ptr<JointState>& s) { return s.get() == j; });
}

// ---- per-step sync ----

bool PhysicsWorld::ApplyFields(BodyState& b, float dt) {
    Rigidbody& rb = *b.component;
    btRigidBody& body = *b.body;
    bool changed = false;
    if (rb.isKinematic != b.kinematic) {
        SetKinematic(b, rb.isKinematic);
        changed = true;
    }
    const float mass = std::max(rb.mass, 1e-6f);
    if (mass != b.mass) {
        b.mass = mass;
        ApplyMass(b);
        changed = true;
    }
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag || dt != b.dampingDt) {
        changed = true;
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.dampingDt = dt;
        body.setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
    }
    const Vec3 gravity = rb.useGravity ? settings_.gravity : Vec3(0.0f);
    if (!b.gravityApplied || rb.useGravity != b.useGravity || gravity != b.appliedGravity) {
        changed = true;
        b.gravityApplied = true;
        b.useGravity = rb.useGravity;
        b.appliedGravity = gravity;
        int flags = body.getFlags();
        flags = rb.useGravity ? (flags & ~BT_DISABLE_WORLD_GRAVITY) : (flags | BT_DISABLE_WORLD_GRAVITY);
        body.setFlags(flags);
        body.setGravity(ToBt(gravity));
    }
    if (rb.constraints != b.constraints) {
        changed = true;
        b.constraints = rb.constraints;
        body.setLinearFactor(LinearFactors(b.constraints));
        body.setAngularFactor(AngularFactors(b.constraints));
        if (b.dynamic()) {
            body.setLinearVelocity(body.getLinearVelocity() * LinearFactors(b.constraints));
            body.setAngularVelocity(body.getAngularVelocity() * AngularFactors(b.constraints));
        }
    }
    if (rb.collisionDetectionMode != b.ccd) {
        changed = true;
        b.ccd = rb.collisionDetectionMode;
        MarkDirty(b);
    }
    return changed;
}

void PhysicsWorld::SetKinematic(BodyState& b, bool kinematic) {
    btRigidBody& body = *b.body;
    Rigidbody& rb = *b.component;
    b.kinematic = kinematic;
    if (kinematic) {
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        ApplyMass(b);
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationWorldTransform(body.getWorldTransform());
    } else {
        body.setCollisionFlags(body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        ApplyMass(b);
        body.setInterpolationWorldTransform(body.getWorldTransform());
        // The fields hold what the game wants the body to start with.
        body.setLinearVelocity(ToBt(rb.velocity) * body.getLinearFactor());
        body.setAngularVelocity(ToBt(rb.angularVelocity) * body.getAngularFactor());
        b.velocity = rb.velocity;
        b.angularVelocity = rb.angularVelocity;
    }
    body.clearForces();
    body.forceActivationState(kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    b.restSteps = 0;
    b.restPose = body.getWorldTransform();
    b.restTime = 0;
    // Bullet keeps a gravity force per body scaled by its mass: set it again for the new mass.
    body.setGravity(ToBt(b.appliedGravity));
}

void PhysicsWorld::SyncBody(BodyState& b, float dt) {
    Rigidbody& rb = *b.component;
    btRigidBody& body = *b.body;
    bool wake = ApplyFields(b, dt);
    const Transform& t = rb.transform();
    const bool moved = b.worldStamp != t.worldStamp();
    wake = wake || moved;
    if (moved && Abs3(t.lossyScale()) != b.scale) MarkDirty(b);
    // Children: a child that left for another body is rebound; a moved or resized one rebuilds.
    scratchColliders_.clear();
    for (ColliderState* c : b.solids) {
        if (c->component->isTrigger != c->trigger) {
            scratchColliders_.push_back(c);
            continue;
        }
        const bool childMoved = !c->stamp.Matches(c->component->transform(), &t);
        if (childMoved && FindBody(*c->component) != &b) {
            scratchColliders_.push_back(c);
            continue;
        }
        if (!b.dirty && (childMoved || ShapeOutdated(*c, false))) MarkDirty(b);
    }
    for (ColliderState* c : scratchColliders_) Rebind(*c);
    const btTransform before = body.getWorldTransform();
    if (b.dirty) {
        wake = true;
        Rebuild(b);
    } else if (moved) {
        SetBodyPose(b, b.dynamic());
        b.worldStamp = t.worldStamp();
    }
    // What rests on a body that is moved (a door panel sliding away under a ball) must fall with it:
    // resting bodies sleep, and Bullet wakes them only for new contacts. What hangs from it by a joint
    // must follow it too (the links of a chain whose end is carried); a body set again where it
    // already was drags nothing.
    if (moved) {
        WakeTouching(&body);
        if (!(body.getWorldTransform() == before)) WakeJointed(b);
    }
    if (b.dynamic()) {
        if (rb.velocity != b.velocity) {
            body.setLinearVelocity(ToBt(rb.velocity) * body.getLinearFactor());
            b.velocity = rb.velocity;
            wake = true;
        }
        if (rb.angularVelocity != b.angularVelocity) {
            body.setAngularVelocity(ToBt(rb.angularVelocity) * body.getAngularFactor());
            b.angularVelocity = rb.angularVelocity;
            wake = true;
        }
        if (rb.pendingForce_ != Vec3(0.0f) || rb.pendingImpulse_ != Vec3(0.0f) ||
            rb.pendingTorque_ != Vec3(0.0f) || rb.pendingSpin_ != Vec3(0.0f))
            wake = true;
        if (wake) Wake(b);
        if (rb.pendingForce_ != Vec3(0.0f)) body.applyCentralForce(ToBt(rb.pendingForce_));
        if (rb.pendingImpulse_ != Vec3(0.0f)) body.applyCentralImpulse(ToBt(rb.pendingImpulse_));
        if (rb.pendingTorque_ != Vec3(0.0f)) body.applyTorque(ToBt(rb.pendingTorque_));
        if (rb.pendingSpin_ != Vec3(0.0f)) body.applyTorqueImpulse(ToBt(rb.pendingSpin_));
    }
    if (!b.dynamic()) {
        if (wake) {
            b.restSteps = 0;
            if (body.getActivationState() != DISABLE_DEACTIVATION)
                body.forceActivationState(DISABLE_DEACTIVATION);
        } else if (++b.restSteps == kKinematicRestSteps) {
            // A kinematic body left where it is sleeps too: its contacts with what is at rest keep.
            body.forceActivationState(ISLAND_SLEEPING);
        }
    }
    rb.pendingForce_ = rb.pendingImpulse_ = rb.pendingTorque_ = rb.pendingSpin_ = Vec3(0.0f);
    b.preStep = body.getWorldTransform();
    b.activeAtSync = body.isActive();
}

void PhysicsWorld::SyncStandalone(ColliderState& c) {
    if (c.component->isTrigger != c.trigger) {
        Rebind(c);
        return;
    }
    const Transform& t = c.component->transform();
    const bool moved = c.worldStamp != t.worldStamp();
    if (moved && FindBody(*c.component) != c.body) {
        Rebind(c);
        return;
    }
    bool changed = true;
    if (ShapeOutdated(c, moved) && EnsureShape(c)) {
        WakeTouching(c.object.get());
        c.object->setCollisionShape(c.shape ? c.shape.get() : &emptyShape_);
        if (c.object->getBroadphaseHandle())
            world_->getPairCache()->cleanProxyFromPairs(c.object->getBroadphaseHandle(), dispatcher_.get());
        PoseStandalone(c);
    } else if (moved) {
        WakeTouching(c.object.get());
        PoseStandalone(c);
    } else {
        changed = false;
    }
    if (!c.trigger) return;
    // A trigger left as it is sleeps like a static solid: its pairs with bodies at rest keep what they
    // had (nothing there moves), and a body that is awake is still tested against it.
    if (changed) {
        c.restSteps = 0;
        if (c.object->getActivationState() != ACTIVE_TAG) c.object->forceActivationState(ACTIVE_TAG);
    } else if (c.restSteps < kTriggerRestSteps && ++c.restSteps == kTriggerRestSteps) {
        c.object->forceActivationState(ISLAND_SLEEPING);
    }
}

void PhysicsWorld::Sync(float dt) {
    lastDt_ = dt;
    FlushPending();
    for (size_t i = 0; i < bodies_.size(); ++i) SyncBody(*bodies_[i], dt);
    for (size_t i = 0; i < colliders_.size(); ++i)
        if (colliders_[i]->standalone()) SyncStandalone(*colliders_[i]);
    // Rebinding above may have left bodies to rebuild.
    FlushPending();
    for (size_t i = 0; i < joints_.size(); ++i) SyncJoint(*joints_[i]);
}

// ---- joints ----

void PhysicsWorld::DestroyConstraint(JointState& j) {
    if (j.constraint) {
        if (j.a) Wake(*j.a);
        if (j.b) Wake(*j.b);
        world_->removeConstraint(j.constraint.get());
        j.constraint.reset();
    }
    j.a = j.b = nullptr;
}

void PhysicsWorld::DropJointsOf(BodyState& b) {
    for (auto& j : joints_)
        if (j->constraint && (j->a == &b || j->b == &b)) {
            DestroyConstraint(*j);
            j->dirty = true;
        }
}

void PhysicsWorld::SyncJoint(JointState& j) {
    HingeJoint& h = *j.component;
    // A built joint's own body is still its object's: a body that leaves the world drops its joints
    // (DropJointsOf marks them dirty), so only an unbuilt or dirty joint looks its body up again.
    BodyState* a = j.a;
    if (!j.constraint || j.dirty) {
        Rigidbody* own = h.gameObject().GetComponent<Rigidbody>();
        a = own ? own->state_ : nullptr;
    }
    Rigidbody* other = h.connectedBody.Get();
    BodyState* b = other ? other->state_ : nullptr;
    const bool waiting = other && !b;  // a connected body that is out of the world
    const bool same = !j.dirty && a == j.a && b == j.b && j.constraint && h.connectedBody.handle() == j.connected &&
                      h.anchor == j.anchor && h.axis == j.axis && h.autoConfigureConnectedAnchor == j.autoConfigure &&
                      h.connectedAnchor == j.connectedAnchor && h.useLimits == j.useLimits && h.limits == j.limits &&
                      (!a || a->frameRevision == j.revisionA) && (!b || b->frameRevision == j.revisionB);
    if (same) return;
    if (!a) {
        if (!j.loggedNoBody) {
            j.loggedNoBody = true;
            Log::Write("physics: HingeJoint on '" + h.gameObject().name() + "' has no Rigidbody on its object; it does nothing");
        }
    }
    DestroyConstraint(j);
    j.dirty = false;
    j.connected = h.connectedBody.handle();
    j.anchor = h.anchor;
    j.axis = h.axis;
    j.autoConfigure = h.autoConfigureConnectedAnchor;
    j.useLimits = h.useLimits;
    j.limits = h.limits;
    if (!a || waiting || a == b) {
        j.connectedAnchor = h.connectedAnchor;
        return;
    }
    const Transform& ta = h.transform();
    const Vec3 worldPivot = ta.TransformPoint(h.anchor);
    if (h.autoConfigureConnectedAnchor)
        h.connectedAnchor = b ? b->component->transform().InverseTransformPoint(worldPivot) : worldPivot;
    j.connectedAnchor = h.connectedAnchor;
    const Vec3 axisLocal = glm::length(h.axis) > 0 ? glm::normalize(h.axis) : Vec3(1, 0, 0);
    const btVector3 pivotA = ToBt(h.anchor * a->scale - a->com);
    const btVector3 axisA = ToBt(axisLocal);
    const Vec3 axisWorld = ta.rotation() * axisLocal;
    if (b) {
        const Transform& tb = b->component->transform();
        const btVector3 pivotB = ToBt(h.connectedAnchor * b->scale - b->com);
        const btVector3 axisB = ToBt(glm::inverse(tb.rotation()) * axisWorld);
        j.constraint = std::make_unique<btHingeConstraint>(*a->body, *b->body, pivotA, pivotB, axisA, axisB);
    } else {
        j.constraint = std::make_unique<btHingeConstraint>(*a->body, btTypedConstraint::getFixedBody(), pivotA,
                                                           ToBt(h.connectedAnchor), axisA, ToBt(axisWorld));
    }
    if (h.useLimits) j.constraint->setLimit(h.limits.min * kDegToRad, h.limits.max * kDegToRad);
    world_->addConstraint(j.constraint.get(), b != nullptr);
    Wake(*a);
    if (b) Wake(*b);
    j.a = a;
    j.b = b;
    j.revisionA = a->frameRevision;
    j.revisionB = b ? b->frameRevision : 0;
}

// ---- stepping ----

void PhysicsWorld::WriteBack() {
    // Parents before children, so that writing a child's world pose is not undone by its parent's.
    scratchOrder_.clear();
    for (auto& b : bodies_)
        if (b->dynamic() && (b->activeAtSync || b->body->isActive()))
            scratchOrder_.push_back({Depth(b->component->transform()), b.get()});
    // std::sort, not stable_sort: the latter allocates. Serials break ties in registration order.
    std::sort(scratchOrder_.begin(), scratchOrder_.end(), [](const auto& x, const auto& y) {
        return x.first != y.first ? x.first < y.first : x.second->serial < y.second->serial;
    });
    for (auto& [depth, b] : scratchOrder_) {
        (void)depth;
        btRigidBody& body = *b->body;
        btTransform pose = body.getWorldTransform();
        // Frozen axes hold exactly, whatever the solver's rounding did.
        const RigidbodyConstraints c = b->constraints;
        if (c != RigidbodyConstraints::None) {
            btVector3 o = pose.getOrigin();
            const btVector3& pre = b->preStep.getOrigin();
            if (HasAll(c, RigidbodyConstraints::FreezePositionX)) o.setX(pre.x());
            if (HasAll(c, RigidbodyConstraints::FreezePositionY)) o.setY(pre.y());
            if (HasAll(c, RigidbodyConstraints::FreezePositionZ)) o.setZ(pre.z());
            pose.setOrigin(o);
            if (HasAll(c, RigidbodyConstraints::FreezeRotation)) pose.setBasis(b->preStep.getBasis());
            body.setWorldTransform(pose);
            body.setInterpolationWorldTransform(pose);
        }
        const Quat q = FromBt(pose.getRotation());
        Transform& t = b->component->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()) - q * b->com, q);
        b->velocity = FromBt(body.getLinearVelocity());
        b->angularVelocity = FromBt(body.getAngularVelocity());
        b->component->velocity = b->velocity;
        b->component->angularVelocity = b->angularVelocity;
    }
    for (auto& [depth, b] : scratchOrder_) {
        b->worldStamp = b->component->transform().worldStamp();
        // Bullet refreshed boxes before the step moved the bodies; refresh the moved ones for queries.
        if (b->body->isActive()) RefreshAabb(b->body.get());
    }
}

bool PhysicsWorld::AnyAwake() const {
    const btCollisionObjectArray& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i]->isActive()) return true;
    return false;
}

void PhysicsWorld::SettleTrembling(float dt) {
    const float cosHalfAngle = std::cos(kRestAngle * 0.5f);
    for (auto& bp : bodies_) {
        BodyState& b = *bp;
        if (!b.dynamic()) continue;
        btRigidBody& body = *b.body;
        const btTransform& pose = body.getWorldTransform();
        const int state = body.getActivationState();
        if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) {
            b.restPose = pose;
            b.restTime = 0;
            continue;
        }
        const bool near =
            pose.getOrigin().distance2(b.restPose.getOrigin()) <= kRestDistance * kRestDistance &&
            std::abs(pose.getRotation().dot(b.restPose.getRotation())) >= cosHalfAngle;
        if (!near) {
            b.restPose = pose;
            b.restTime = 0;
            continue;
        }
        b.restTime += dt;
        // Bullet puts an island to sleep when every body in it wants to: this one does, as a body slower
        // than the sleeping speeds for the deactivation time would.
        if (b.restTime > kDeactivationSeconds) {
            if (body.getDeactivationTime() <= gDeactivationTime)
                body.setDeactivationTime(gDeactivationTime + dt);
            if (state != WANTS_DEACTIVATION) body.setActivationState(WANTS_DEACTIVATION);
        }
    }
}

void PhysicsWorld::Step(float dt) {
    Sync(dt);
    if (AnyAwake()) world_->stepSimulation(dt, 0, dt);
    SettleTrembling(dt);
    WriteBack();
    ScanContacts();
}

}  // namespace tether::detail

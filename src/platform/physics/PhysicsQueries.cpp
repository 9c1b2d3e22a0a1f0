// Ray and sphere casts with layer masks and trigger visibility.
#include <algorithm>
#include <cmath>

#include "platform/physics/PhysicsWorld.h"

namespace tether::detail {

namespace {

struct QueryFilter {
    LayerMask mask;
    bool triggers = true;
    bool Accept(const ColliderState& c) const { return mask.Contains(c.layer()) && (triggers || !c.trigger); }
    // Broadphase test: a collider's own object is judged whole; a body's compound passes when one of
    // its children may be reported (the narrow phase then judges child by child). A body none of whose
    // children the filter takes is never ray-tested: every hit on it would be refused anyway.
    bool MayAccept(const btBroadphaseProxy* proxy) const {
        const BulletTag* tag = TagOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!tag) return false;
        if (tag->collider) return Accept(*tag->collider);
        for (const ColliderState* c : tag->body->solids)
            if (Accept(*c)) return true;
        return false;
    }
};

class RayCallback final : public btCollisionWorld::RayResultCallback {
  public:
    explicit RayCallback(const QueryFilter& f) : filter_(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter_.MayAccept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        ColliderState* c = PhysicsWorld::Resolve(
            r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!c || !filter_.Accept(*c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        collider = c;
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    ColliderState* collider = nullptr;
    btVector3 normal{0, 0, 0};

  private:
    QueryFilter filter_;
};

class SweepCallback final : public btCollisionWorld::ConvexResultCallback {
  public:
    explicit SweepCallback(const QueryFilter& f) : filter_(f) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override { return filter_.MayAccept(proxy); }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        // Bullet reports a sphere that already overlaps a collider where it starts at fraction 0
        // (when it moves inward): such colliders are not reported.
        if (r.m_hitFraction <= 0) return m_closestHitFraction;
        ColliderState* c = PhysicsWorld::Resolve(
            r.m_hitCollisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
        if (!c || !filter_.Accept(*c)) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        collider = c;
        point = r.m_hitPointLocal;  // Bullet gives the world point despite the name
        normal = normalInWorldSpace
                     ? r.m_hitNormalLocal
                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        return r.m_hitFraction;
    }
    ColliderState* collider = nullptr;
    btVector3 point{0, 0, 0}, normal{0, 0, 0};

  private:
    QueryFilter filter_;
};

// Gathers the broadphase leaves that a query box touches and that the filter may report.
class CandidateCollector final : public btBroadphaseAabbCallback {
  public:
    CandidateCollector(const QueryFilter& f, std::vector<const btDbvtProxy*>& out) : filter_(f), out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        if (filter_.MayAccept(proxy)) out_.push_back(static_cast<const btDbvtProxy*>(proxy));
        return true;
    }

  private:
    const QueryFilter& filter_;
    std::vector<const btDbvtProxy*>& out_;
};

// Whether the segment a-b passes through the box lo-hi. Used only to rule casts out, so it errs
// toward yes: callers widen the box beyond any rounding of Bullet's own slab test.
bool SegmentTouchesBox(const btVector3& a, const btVector3& b, const btVector3& lo, const btVector3& hi) {
    float t0 = 0, t1 = 1;
    for (int k = 0; k < 3; ++k) {
        const float d = b[k] - a[k];
        if (std::abs(d) < 1e-12f) {
            if (a[k] < lo[k] || a[k] > hi[k]) return false;
            continue;
        }
        float ta = (lo[k] - a[k]) / d, tb = (hi[k] - a[k]) / d;
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
        if (!(t0 <= t1)) return false;
    }
    return true;
}

}  // namespace

// An unlimited cast stops a little past the farthest corner of everything in the world.
static float Bounded(btBroadphaseInterface& broadphase, const Vec3& origin, float maxDistance, float radius) {
    if (maxDistance < PhysicsSystem::kInfinity && std::isfinite(maxDistance)) return maxDistance;
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    const Vec3 o = origin;
    const Vec3 far = glm::max(glm::abs(o - FromBt(lo)), glm::abs(o - FromBt(hi)));
    return glm::length(far) + 2.0f * radius + 1.0f;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask,
                           RaycastHit* hit, QueryTriggers triggers) {
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0) || mask.value == 0) return false;
    FlushPending();
    const Vec3 unit = direction / len;
    const float distance = Bounded(*broadphase_, origin, maxDistance, 0);
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + unit * distance);
    QueryFilter filter{mask, triggers == QueryTriggers::UseGlobal ? settings_.queriesHitTriggers
                                                                  : triggers == QueryTriggers::Collide};
    RayCallback cb(filter);
    world_->rayTest(from, to, cb);
    if (!cb.collider) return false;
    if (hit) {
        const float f = cb.m_closestHitFraction;
        hit->point = origin + unit * (distance * f);
        hit->normal = FromBt(cb.normal);
        hit->distance = distance * f;
        hit->collider = cb.collider->component;
    }
    return true;
}

int PhysicsWorld::LinecastEach(const Vec3& from, std::span<const Vec3> to, LayerMask mask, RaycastHit* hit,
                               QueryTriggers triggers) {
    if (to.empty() || mask.value == 0) return -1;
    FlushPending();
    // Bullet narrow-phase tests a collider only when a ray passes its broadphase leaf; so the colliders
    // that any of these casts could report are among the leaves touching the box around all of them,
    // and a cast that passes none of those leaves reports nothing. The box and each leaf are widened
    // by far more than the rounding of a cast's end point (Raycast rebuilds it from the direction).
    Vec3 lo = from, hi = from;
    float extent = glm::length(from);
    for (const Vec3& p : to) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        extent = std::max(extent, glm::length(p));
    }
    const float pad = 1e-3f + extent * 1e-5f;
    const QueryFilter filter{mask, triggers == QueryTriggers::UseGlobal ? settings_.queriesHitTriggers
                                                                        : triggers == QueryTriggers::Collide};
    scratchCandidates_.clear();
    CandidateCollector collect(filter, scratchCandidates_);
    broadphase_->aabbTest(ToBt(lo - Vec3(pad)), ToBt(hi + Vec3(pad)), collect);
    if (scratchCandidates_.empty()) return -1;
    const btVector3 widen(pad, pad, pad);
    const btVector3 a = ToBt(from);
    for (size_t i = 0; i < to.size(); ++i) {
        const btVector3 b = ToBt(to[i]);
        bool reachable = false;
        for (const btDbvtProxy* c : scratchCandidates_)
            if (SegmentTouchesBox(a, b, c->leaf->volume.Mins() - widen, c->leaf->volume.Maxs() + widen)) {
                reachable = true;
                break;
            }
        if (!reachable) continue;
        // Exactly PhysicsSystem::Linecast.
        const Vec3 d = to[i] - from;
        const float len = glm::length(d);
        if (!(len > 0)) continue;
        if (Raycast(from, d, len, mask, hit, triggers)) return int(i);
    }
    return -1;
}

bool PhysicsWorld::SphereCast(const Vec3& origin, float radius, const Vec3& direction, float maxDistance,
                              LayerMask mask, RaycastHit* hit, QueryTriggers triggers) {
    if (!(radius > 0)) return Raycast(origin, direction, maxDistance, mask, hit, triggers);
    const float len = glm::length(direction);
    if (!(len > 0) || !(maxDistance > 0) || mask.value == 0) return false;
    FlushPending();
    const Vec3 unit = direction / len;
    const float distance = Bounded(*broadphase_, origin, maxDistance, radius);
    btSphereShape sphere(radius);
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + unit * distance));
    QueryFilter filter{mask, triggers == QueryTriggers::UseGlobal ? settings_.queriesHitTriggers
                                                                  : triggers == QueryTriggers::Collide};
    SweepCallback cb(filter);
    world_->convexSweepTest(&sphere, from, to, cb, 0);
    if (!cb.collider) return false;
    if (hit) {
        hit->point = FromBt(cb.point);
        hit->normal = FromBt(cb.normal);
        hit->distance = distance * cb.m_closestHitFraction;
        hit->collider = cb.collider->component;
    }
    return true;
}

}  // namespace tether::detail

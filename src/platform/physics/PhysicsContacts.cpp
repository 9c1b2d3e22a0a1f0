// Which pairs touch after a step, which of them began, and the calls into components.
#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/physics/PhysicsWorld.h"

namespace tether::detail {

namespace {

uint64_t Participant(const ColliderState& c) { return c.body ? c.body->serial : c.serial; }

GameObject& ReceiverOf(const ColliderState& c) { return c.body ? c.body->object() : c.component->gameObject(); }

// Still registered, and its object active: a call may have switched it off or deactivated it.
bool Live(const Collider* c) { return c && c->isInWorld() && c->IsActiveAndEnabled(); }

}  // namespace

ColliderState* PhysicsWorld::Resolve(const btCollisionObject* object, int childIndex) {
    const BulletTag* tag = TagOf(object);
    if (!tag) return nullptr;
    if (tag->collider) return tag->collider;
    const btCollisionShape* shape = object->getCollisionShape();
    if (shape != tag->body->compound.get()) return nullptr;
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    if (childIndex < 0 || childIndex >= compound->getNumChildShapes()) return nullptr;
    return static_cast<ColliderState*>(compound->getChildShape(childIndex)->getUserPointer());
}

void PhysicsWorld::DropPairsOf(uint64_t serial) {
    std::erase_if(touching_, [serial](const PairKey& k) { return k.a == serial || k.b == serial; });
}

namespace {

// Which pair a manifold's point names (in a fixed orientation), and where and how deep it touches.
TouchPoint ReadPoint(const btPersistentManifold& m, int k) {
    TouchPoint t;
    const btManifoldPoint& p = m.getContactPoint(k);
    ColliderState* c0 = PhysicsWorld::Resolve(m.getBody0(), p.m_index0);
    ColliderState* c1 = PhysicsWorld::Resolve(m.getBody1(), p.m_index1);
    if (!c0 || !c1) return t;
    t.distance = p.getDistance();
    if (c0->trigger || c1->trigger) {
        if (c0->trigger && c1->trigger) return t;
        t.first = c0->trigger ? c0 : c1;
        t.second = c0->trigger ? c1 : c0;
        t.key = PairKey{t.first->serial, t.second->serial, 1};
    } else {
        const uint64_t p0 = Participant(*c0), p1 = Participant(*c1);
        if (p0 == p1) return t;
        const bool zeroFirst = p0 < p1;
        t.first = zeroFirst ? c0 : c1;
        t.second = zeroFirst ? c1 : c0;
        t.key = PairKey{std::min(p0, p1), std::max(p0, p1), 0};
        t.point = 0.5f * (FromBt(p.getPositionWorldOnA()) + FromBt(p.getPositionWorldOnB()));
        // Bullet's normal points from body 1 toward body 0.
        const Vec3 n01 = FromBt(p.m_normalWorldOnB);
        t.normalTowardFirst = zeroFirst ? n01 : -n01;
    }
    t.counts = true;
    return t;
}

}  // namespace

void PhysicsWorld::ScanContacts() {
    // Points are gathered into runs: a manifold's consecutive points of one pair (most manifolds are
    // one run). Sorted by pair, then scan order, the runs list every pair's points in scan order.
    records_.clear();
    uint32_t order = 0;
    const int manifolds = dispatcher_->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        TouchRecord* run = nullptr;
        for (int k = 0; k < n; ++k) {
            const TouchPoint t = ReadPoint(*m, k);
            if (!t.counts) continue;
            if (run && run->key == t.key) {
                run->minDistance = std::min(run->minDistance, t.distance);
                run->endPoint = k + 1;
                continue;
            }
            TouchRecord r;
            r.key = t.key;
            r.order = order++;
            r.minDistance = t.distance;
            r.first = t.first;
            r.second = t.second;
            r.manifold = i;
            r.firstPoint = k;
            r.endPoint = k + 1;
            records_.push_back(r);
            run = &records_.back();
        }
    }
    std::sort(records_.begin(), records_.end(), [](const TouchRecord& x, const TouchRecord& y) {
        if (!(x.key == y.key)) return x.key < y.key;
        return x.order < y.order;
    });

    // Walk the pairs of this step beside those that touched after the last one.
    nextTouching_.clear();
    contactEvents_.clear();
    triggerEvents_.clear();
    size_t prev = 0;
    for (size_t i = 0; i < records_.size();) {
        size_t end = i;
        float minDistance = records_[i].minDistance;
        while (end < records_.size() && records_[end].key == records_[i].key) {
            minDistance = std::min(minDistance, records_[end].minDistance);
            ++end;
        }
        const PairKey key = records_[i].key;
        while (prev < touching_.size() && touching_[prev] < key) ++prev;
        const bool wasTouching = prev < touching_.size() && touching_[prev] == key;
        // A pair starts touching when something interpenetrates, and keeps touching while Bullet
        // keeps any contact point for it.
        if (wasTouching || minDistance < 0) {
            nextTouching_.push_back(key);
            if (!wasTouching) {
                const TouchRecord& r = records_[i];
                if (key.kind == 0) {
                    ContactEvent e;
                    e.colliderA = Ref<Collider>(r.first->component);
                    e.colliderB = Ref<Collider>(r.second->component);
                    e.objectA = Ref<GameObject>(&ReceiverOf(*r.first));
                    e.objectB = Ref<GameObject>(&ReceiverOf(*r.second));
                    // The pair's points in scan order, read again (a run may hold points of other
                    // pairs between its own).
                    for (size_t q = i; q < end && e.pointCount < Contact::kMaxPoints; ++q) {
                        const btPersistentManifold& m =
                            *dispatcher_->getManifoldByIndexInternal(records_[q].manifold);
                        for (int k = records_[q].firstPoint; k < records_[q].endPoint; ++k) {
                            if (e.pointCount == Contact::kMaxPoints) break;
                            const TouchPoint t = ReadPoint(m, k);
                            if (!t.counts || !(t.key == key) || t.distance >= 0) continue;
                            e.points[e.pointCount] = t.point;
                            e.normalsTowardA[e.pointCount] = t.normalTowardFirst;
                            ++e.pointCount;
                        }
                    }
                    contactEvents_.push_back(e);
                } else {
                    TriggerEvent e;
                    e.trigger = Ref<Collider>(r.first->component);
                    e.other = Ref<Collider>(r.second->component);
                    e.otherObject = Ref<GameObject>(&ReceiverOf(*r.second));
                    triggerEvents_.push_back(e);
                }
            }
        }
        i = end;
    }
    touching_.swap(nextTouching_);
}

void PhysicsWorld::DeliverEvents() {
    // Calls may switch colliders off, deactivate or destroy objects and change bodies: every call
    // re-checks both sides. The event lists are not touched by anything a call can do.
    for (size_t i = 0; i < contactEvents_.size(); ++i) {
        const ContactEvent& e = contactEvents_[i];
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.colliderA.Get() : e.colliderB.Get();
            Collider* other = side == 0 ? e.colliderB.Get() : e.colliderA.Get();
            GameObject* receiver = side == 0 ? e.objectA.Get() : e.objectB.Get();
            GameObject* otherObject = side == 0 ? e.objectB.Get() : e.objectA.Get();
            if (!Live(self) || !Live(other) || !receiver || !otherObject) break;
            Contact c;
            c.otherObject = otherObject;
            c.otherCollider = other;
            c.thisCollider = self;
            c.pointCount = e.pointCount;
            for (int k = 0; k < e.pointCount; ++k) {
                c.points[k] = e.points[k];
                c.normals[k] = side == 0 ? e.normalsTowardA[k] : -e.normalsTowardA[k];
            }
            receiver->SendContactBegan(c);
        }
    }
    for (size_t i = 0; i < triggerEvents_.size(); ++i) {
        const TriggerEvent& e = triggerEvents_[i];
        Collider* trigger = e.trigger.Get();
        Collider* other = e.other.Get();
        if (!Live(trigger) || !Live(other)) continue;
        trigger->gameObject().SendTriggerEntered(*other);
        GameObject* receiver = e.otherObject.Get();
        if (!Live(trigger) || !Live(other) || !receiver) continue;
        receiver->SendTriggerEntered(*trigger);
    }
    contactEvents_.clear();
    triggerEvents_.clear();
}

}  // namespace tether::detail

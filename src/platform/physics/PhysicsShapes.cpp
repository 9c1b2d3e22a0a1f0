// Bullet shapes from collider descriptions, poses of colliders' own objects, and the compound and
// mass properties of bodies.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/Log.h"
#include "platform/physics/PhysicsWorld.h"

namespace tether::detail {

namespace {

// Floor for box half extents and for radii, so boxes, spheres and capsules always get a shape even
// when a size is zero. For hulls it is the thinnest extent accepted.
constexpr float kMinExtent = 1e-4f;
constexpr float kHullMargin = 0.01f;

Vec3 Abs(const Vec3& v) { return Vec3(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)); }

// Exact comparison, so the smallest change counts as a new shape. Hull points are not compared
// here; callers check them against builtPoints.
bool SameShape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.center == b.center && a.size == b.size && a.radius == b.radius &&
           a.height == b.height && a.direction == b.direction;
}

// Builds the primitive in the collider object's axes, scaled; sets `volume`. Null when degenerate.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, const std::vector<Vec3>& points,
                                            const Vec3& scale, float& volume) {
    volume = 0;
    switch (s.kind) {
        case ColliderShapeKind::Box: {
            // Flat boxes are thickened: size (2, 0, 1) at scale 1 gives half extents (1, 0.0001,
            // 0.5) and volume 0.0004.
            const Vec3 half = glm::max(0.5f * Abs(s.size) * scale, Vec3(kMinExtent));
            volume = 8.0f * half.x * half.y * half.z;
            return std::make_unique<btBoxShape>(ToBt(half));
        }
        case ColliderShapeKind::Sphere: {
            // A sphere cannot be stretched, so the largest axis scale sets the radius.
            const float r = std::max(std::fabs(s.radius) * std::max({scale.x, scale.y, scale.z}), kMinExtent);
            volume = 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
            return std::make_unique<btSphereShape>(r);
        }
        case ColliderShapeKind::Capsule: {
            const int axis = std::clamp(s.direction, 0, 2);
            const float axisScale = scale[axis];
            const float crossScale = std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
            const float r = std::max(std::fabs(s.radius) * crossScale, kMinExtent);
            // The height includes both round caps, while Bullet wants only the part between them.
            // Height 2 with radius 0.5 leaves 1; height 0.8 with radius 0.5 leaves 0, a sphere.
            const float cylinder = std::max(std::fabs(s.height) * axisScale - 2.0f * r, 0.0f);
            volume = std::numbers::pi_v<float> * r * r * cylinder + 4.0f / 3.0f * std::numbers::pi_v<float> * r * r * r;
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
        case ColliderShapeKind::ConvexMesh: {
            if (points.size() < 4) return nullptr;
            auto hull = std::make_unique<btConvexHullShape>();
            Vec3 lo(1e30f), hi(-1e30f);
            for (const Vec3& p : points) {
                const Vec3 q = p * scale;
                // Passing false puts off the bounds update, which is done once by recalcLocalAabb
                // after the margin is set, since those bounds include the margin.
                hull->addPoint(ToBt(q), false);
                lo = glm::min(lo, q);
                hi = glm::max(hi, q);
            }
            const Vec3 extent = hi - lo;
            if (extent.x < kMinExtent || extent.y < kMinExtent || extent.z < kMinExtent) return nullptr;
            // A thin hull gets a smaller margin: 0.005 for a thinnest extent of 0.05, and the full
            // 0.01 from 0.1 upwards.
            hull->setMargin(std::min(kHullMargin, 0.1f * std::min({extent.x, extent.y, extent.z})));
            hull->recalcLocalAabb();
            // The hull's own volume is not at hand: its bounding box stands in for the mass split.
            volume = extent.x * extent.y * extent.z;
            return hull;
        }
    }
    return nullptr;
}

const char* KindName(ColliderShapeKind k) {
    switch (k) {
        case ColliderShapeKind::Box: return "box";
        case ColliderShapeKind::Sphere: return "sphere";
        case ColliderShapeKind::Capsule: return "capsule";
        case ColliderShapeKind::ConvexMesh: return "convex mesh";
    }
    return "shape";
}

}  // namespace

// Compares the component with what was last built and changes nothing. SyncBody passes false for
// checkScale because scale changes reach it through the transform stamps; SyncStandalone passes
// whether the object moved.
bool PhysicsWorld::ShapeOutdated(ColliderState& c, bool checkScale) {
    ColliderShape now;
    c.component->GetShape(now);
    if (!SameShape(now, c.built)) return true;
    if (now.kind == ColliderShapeKind::ConvexMesh && (!now.points || *now.points != c.builtPoints)) return true;
    if (checkScale && Abs(c.component->transform().lossyScale()) != c.builtScale) return true;
    return false;
}

// Rebuilds the shape if the description, points or scale changed, and returns true even when the
// result is null. The old shape is freed here, so a compound must have let go of it before, and a
// collision object must be given the new one right after.
bool PhysicsWorld::EnsureShape(ColliderState& c) {
    ColliderShape now;
    c.component->GetShape(now);
    const Vec3 scale = Abs(c.component->transform().lossyScale());
    const bool samePoints =
        now.kind != ColliderShapeKind::ConvexMesh || (now.points && *now.points == c.builtPoints);
    // loggedDegenerate also means "tried and failed", so an unchanged degenerate collider is not
    // built again.
    if ((c.shape || c.loggedDegenerate) && SameShape(now, c.built) && samePoints && scale == c.builtScale) return false;
    c.built = now;
    // Only the copy in builtPoints is kept for later comparison, not the component's pointer.
    c.built.points = nullptr;
    c.builtScale = scale;
    if (now.kind == ColliderShapeKind::ConvexMesh) {
        if (now.points) c.builtPoints = *now.points;
        else c.builtPoints.clear();
    }
    c.shape = MakeShape(now, c.builtPoints, scale, c.volume);
    if (c.shape) {
        // A compound's children have no collision object of their own; this pointer leads from a
        // child shape back to its collider.
        c.shape->setUserPointer(&c);
        c.loggedDegenerate = false;
    } else if (!c.loggedDegenerate) {
        c.loggedDegenerate = true;
        Log::Write("physics: " + std::string(KindName(now.kind)) + " collider on '" + c.component->gameObject().name() +
                   "' has no volume (a hull needs at least 4 points spanning 3 axes); it collides with nothing");
    }
    return true;
}

// Needs EnsureShape first, as it reads built.center. Both poses are set so that Bullet sees no
// motion between them, and the stamp lets SyncStandalone notice the next move.
void PhysicsWorld::PoseStandalone(ColliderState& c) {
    const Transform& t = c.component->transform();
    const btTransform pose(ToBt(t.rotation()), ToBt(t.TransformPoint(c.built.center)));
    c.object->setWorldTransform(pose);
    c.object->setInterpolationWorldTransform(pose);
    RefreshAabb(c.object.get());
    c.worldStamp = t.worldStamp();
}

// unitInertia is inertia per unit of mass, so a changed mass needs no Rebuild: 0.4 at mass 2 gives
// 0.8. Mass 0 makes Bullet treat a kinematic body as immovable. The world-space tensor is derived
// from these values and must be refreshed after them.
void PhysicsWorld::ApplyMass(BodyState& b) {
    btRigidBody& rb = *b.body;
    if (b.kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
    } else {
        rb.setMassProps(b.mass, ToBt(b.unitInertia * b.mass));
    }
    rb.updateInertiaTensor();
}

// Bullet places a body by its centre of mass, not by its object's origin: an unrotated object at
// (5, 0, 0) with com (0, 1, 0) puts the body at (5, 1, 0). WriteBack subtracts the same offset.
void PhysicsWorld::SetBodyPose(BodyState& b, bool teleport) {
    const Transform& t = b.component->transform();
    const Quat q = t.rotation();
    const btTransform pose(ToBt(q), ToBt(t.position() + q * b.com));
    b.body->setWorldTransform(pose);
    // A kinematic body keeps its previous interpolation pose: Bullet derives its velocity from the move.
    if (teleport) b.body->setInterpolationWorldTransform(pose);
    RefreshAabb(b.body.get());
}

// Remakes the compound, centre of mass, inertia and sweep settings from b.solids. Child poses are
// first taken relative to the object, then shifted once the centre of mass is known. It must not
// mark bodies dirty, because FlushPendingSlow clears the queue after its loop.
void PhysicsWorld::Rebuild(BodyState& b) {
    Transform& bt = b.component->transform();
    const Vec3 bodyPos = bt.position();
    const Quat bodyRot = bt.rotation();
    const Quat toBody = glm::inverse(bodyRot);
    b.scale = Abs(bt.lossyScale());
    // Rebinding appends colliders in varying order; sorting keeps child order and rounding of the
    // sums the same.
    std::sort(b.solids.begin(), b.solids.end(),
              [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });

    // Emptied first: building a child's shape below may free the one the compound holds.
    while (b.compound->getNumChildShapes() > 0) b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);

    // Shapes, and each child's pose relative to the body's object (unscaled frame).
    float totalVolume = 0;
    int shaped = 0;
    for (ColliderState* c : b.solids) {
        EnsureShape(*c);
        const Transform& ct = c->component->transform();
        // TransformPoint has already applied the scale, so this offset is in world units along the
        // body's axes.
        const Vec3 p = toBody * (ct.TransformPoint(c->built.center) - bodyPos);
        c->childTransform = btTransform(ToBt(toBody * ct.rotation()), ToBt(p));
        c->childIndex = -1;
        c->stamp.Record(ct, &bt);
        if (c->shape) {
            totalVolume += c->volume;
            ++shaped;
        }
    }

    // Mass split by volume; centre of mass; inertia about it, in the object's axes.
    const float mass = std::max(b.component->mass, 1e-6f);
    scratchMasses_.clear();
    Vec3 com(0.0f);
    for (ColliderState* c : b.solids) {
        if (!c->shape) continue;
        // With mass 3 and volumes 1 and 2 the shares are 1 and 2; at x = 0 and x = 3 the centre of
        // mass lands at x = 2.
        const float m = totalVolume > 0 ? mass * c->volume / totalVolume : mass / float(shaped);
        scratchMasses_.push_back(m);
        com += m * FromBt(c->childTransform.getOrigin());
    }
    if (shaped > 0) com /= mass;
    btMatrix3x3 inertia(0, 0, 0, 0, 0, 0, 0, 0, 0);
    size_t mi = 0;
    for (ColliderState* c : b.solids) {
        if (!c->shape) continue;
        // Shares were stored for shaped colliders only, so this index must advance past exactly
        // the same skips.
        const btScalar m = scratchMasses_[mi++];
        btVector3 local;
        c->shape->calculateLocalInertia(m, local);
        const btMatrix3x3& r = c->childTransform.getBasis();
        btMatrix3x3 diag(local.x(), 0, 0, 0, local.y(), 0, 0, 0, local.z());
        btMatrix3x3 rotated = r * diag * r.transpose();
        const btVector3 d = c->childTransform.getOrigin() - ToBt(com);
        const btScalar d2 = d.length2();
        // Parallel axis theorem: a share of 2 at offset (0, 3, 0) adds 18 to the x and z diagonal
        // terms and nothing to y.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) inertia[i][j] += rotated[i][j] + m * ((i == j ? d2 : 0) - d[i] * d[j]);
    }
    b.com = com;
    // Bullet takes a diagonal inertia, and the body keeps its object's axes, so only the diagonal
    // is used.
    b.unitInertia = Vec3(inertia[0][0], inertia[1][1], inertia[2][2]) / mass;
    b.mass = mass;

    // Compound children around the centre of mass.
    for (ColliderState* c : b.solids) {
        if (!c->shape) continue;
        c->childTransform.setOrigin(c->childTransform.getOrigin() - ToBt(com));
        c->childIndex = b.compound->getNumChildShapes();
        b.compound->addChildShape(c->childTransform, c->shape.get());
    }
    // Adding a child only grows the compound's bounds; this shrinks them again after children have
    // left or moved.
    b.compound->recalculateLocalAabb();
    btCollisionShape* want = b.compound->getNumChildShapes() > 0 ? static_cast<btCollisionShape*>(b.compound.get())
                                                                  : static_cast<btCollisionShape*>(b.empty.get());
    if (b.body->getCollisionShape() != want) {
        b.body->setCollisionShape(want);
        // Cached pairs hold collision algorithms chosen for the old shape type, so they are
        // dropped. There is no handle until the body has been added to the world.
        if (b.body->getBroadphaseHandle())
            world_->getPairCache()->cleanProxyFromPairs(b.body->getBroadphaseHandle(), dispatcher_.get());
    }
    ApplyMass(b);
    // Continuous detection sweeps a sphere well inside the body's smallest extent.
    if (b.ccd == CollisionDetectionMode::Continuous && shaped > 0) {
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 e = hi - lo;
        const btScalar smallest = std::min({e.x(), e.y(), e.z()});
        // A smallest extent of 1 starts sweeping once a step moves the body more than 0.5, with a
        // sphere of radius 0.4. A threshold of 0 turns sweeping off.
        b.body->setCcdMotionThreshold(0.5f * smallest);
        b.body->setCcdSweptSphereRadius(0.4f * smallest);
    } else {
        b.body->setCcdMotionThreshold(0);
        b.body->setCcdSweptSphereRadius(0);
    }
    // The centre of mass may have shifted, which moves the Bullet origin though the object stayed
    // put; teleporting keeps that from counting as motion.
    SetBodyPose(b, true);
    b.worldStamp = bt.worldStamp();
    // SyncJoint compares this number and remakes hinges, whose pivots are measured from the centre
    // of mass.
    ++b.frameRevision;
    b.dirty = false;
}

}  // namespace tether::detail

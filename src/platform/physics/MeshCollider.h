#pragma once
// A convex hull around points in its object's space.
//
// The points come from the `points` field (data files, or code that copies a mesh's vertex
// positions into it). When `points` is empty as the collider enters the world, the physics system
// asks its mesh-points source (PhysicsSystem::SetMeshPointsSource, installed by the module that owns
// meshes) for the vertex positions of the object's drawn mesh and stores them in `points`. A hull
// with fewer than 4 points, or of no volume, collides with nothing (logged once).
//
// Only convex hulls are built: `convex` = false is accepted and treated as true.
#include <vector>

#include "platform/physics/Collider.h"

namespace tether {

class MeshCollider final : public Collider {
public:
    static constexpr const char* kTypeName = "MeshCollider";
    using Base = Collider;
    static void Describe(FieldBuilder<MeshCollider>& b) {
        b.Field<&MeshCollider::convex>("convex");
        b.Field<&MeshCollider::points>("points");
    }
    bool convex = true;
    std::vector<Vec3> points;

    void GetShape(ColliderShape& out) const override;
};

}  // namespace tether

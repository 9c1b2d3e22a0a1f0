#pragma once
// Procedural mesh shapes: a kind and its parameters, and the generators that build them.
//
// Every shape is centred on its local origin unless said otherwise, in world units, with outward
// normals. Shapes with an axis (cylinder, capsule) stand along local y. The torus lies flat (its hole
// looks along y); the chain link is an elongated ring whose long axis is local y, lying in the x-y
// plane. The extruded polygon stands on y = 0 and rises to `height`; its points are (x, z) on the ground.
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class Mesh;

enum class MeshKind { Box, Sphere, Cylinder, Torus, Capsule, Plane, ChainLink, Polygon };

struct MeshShape {
    MeshKind kind = MeshKind::Box;
    Vec3 size{1, 1, 1};        // box: edge lengths; plane: size.x by size.z
    float radius = 0.5f;       // sphere, cylinder, capsule; torus: ring radius; chain link: end radius
    float height = 1.0f;       // cylinder, capsule (whole, caps included), polygon extrusion
    float tubeRadius = 0.1f;   // torus, chain link
    float length = 0.5f;       // chain link: straight part between the two round ends
    int segments = 24;         // around each circle; clamped to 3..256
    std::vector<Vec2> points;  // polygon outline on the ground plane, either winding, no self-crossing

    friend bool operator==(const MeshShape&, const MeshShape&) = default;
    static void Describe(StructBuilder<MeshShape>& b) {
        b.Field<&MeshShape::kind>("kind");
        b.Field<&MeshShape::size>("size");
        b.Field<&MeshShape::radius>("radius");
        b.Field<&MeshShape::height>("height");
        b.Field<&MeshShape::tubeRadius>("tubeRadius");
        b.Field<&MeshShape::length>("length");
        b.Field<&MeshShape::segments>("segments");
        b.Field<&MeshShape::points>("points");
    }
};

// Names of MeshKind values in data files, in enum order.
std::span<const char* const> EnumNames(MeshKind);

std::string_view MeshKindName(MeshKind kind);
// Accepts the names of EnumNames: "box", "sphere", "cylinder", "torus", "capsule", "plane",
// "chainLink", "polygon".
std::optional<MeshKind> ParseMeshKind(std::string_view name);

// Replaces the mesh's contents with the shape. A polygon with fewer than 3 points, or with no area,
// gives an empty mesh (nothing drawn).
void BuildMesh(const MeshShape& shape, Mesh& mesh);

}  // namespace tether

#include "platform/render/MeshShape.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/Mesh.h"

namespace tether {

namespace {

constexpr float kPi = 3.14159265358979f;

int Segments(const MeshShape& s) { return std::clamp(s.segments, 3, 256); }

void BuildBox(const Vec3& size, Mesh& m) {
    Vec3 h = size * 0.5f;
    // One face per axis direction, four vertices each so that edges stay sharp.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0f, 1.0f}) {
            Vec3 n(0);
            n[axis] = sign;
            Vec3 u(0), v(0);
            u[(axis + 1) % 3] = 1;
            v[(axis + 2) % 3] = 1;
            Vec3 c = n * h;
            Vec3 du = u * h, dv = v * h;
            uint32_t a = m.AddVertex(c - du - dv, n);
            uint32_t b = m.AddVertex(c + du - dv, n);
            uint32_t cc = m.AddVertex(c + du + dv, n);
            uint32_t d = m.AddVertex(c - du + dv, n);
            m.AddQuad(a, b, cc, d);
        }
    }
}

void BuildPlane(const Vec3& size, Mesh& m) {
    Vec3 n(0, 1, 0);
    float hx = size.x * 0.5f, hz = size.z * 0.5f;
    uint32_t a = m.AddVertex({-hx, 0, -hz}, n);
    uint32_t b = m.AddVertex({hx, 0, -hz}, n);
    uint32_t c = m.AddVertex({hx, 0, hz}, n);
    uint32_t d = m.AddVertex({-hx, 0, hz}, n);
    m.AddQuad(a, b, c, d);
}

// Rings of vertices around the y axis, from a profile of (radius, y, normal radius part, normal y part)
// rows; consecutive rows are joined by quads. Used by the sphere, the capsule and the cylinder sides.
struct ProfileRow {
    float radius, y, nr, ny;
};

void Lathe(const ProfileRow* rows, int rowCount, int segments, Mesh& m) {
    uint32_t first = uint32_t(m.vertices().size());
    for (int r = 0; r < rowCount; ++r) {
        for (int s = 0; s <= segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            float ca = std::cos(a), sa = std::sin(a);
            const ProfileRow& row = rows[r];
            m.AddVertex({row.radius * ca, row.y, row.radius * sa}, glm::normalize(Vec3(row.nr * ca, row.ny, row.nr * sa)));
        }
    }
    uint32_t stride = uint32_t(segments + 1);
    for (int r = 0; r + 1 < rowCount; ++r) {
        for (int s = 0; s < segments; ++s) {
            uint32_t a = first + uint32_t(r) * stride + uint32_t(s);
            uint32_t b = a + 1, c = a + stride + 1, d = a + stride;
            // Rows of radius zero (the poles) make degenerate triangles on one side: skip those.
            if (rows[r].radius > 0) m.AddTriangle(a, b, c);
            if (rows[r + 1].radius > 0) m.AddTriangle(a, c, d);
        }
    }
}

void AddDisc(float radius, float y, float ny, int segments, Mesh& m) {
    Vec3 n(0, ny, 0);
    uint32_t centre = m.AddVertex({0, y, 0}, n);
    uint32_t first = uint32_t(m.vertices().size());
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * float(s) / float(segments);
        m.AddVertex({radius * std::cos(a), y, radius * std::sin(a)}, n);
    }
    for (int s = 0; s < segments; ++s) m.AddTriangle(centre, first + uint32_t(s), first + uint32_t(s) + 1);
}

void BuildSphereLike(float radius, float straight, int segments, Mesh& m) {
    // Two hemispheres pulled apart by `straight` along y (zero for a sphere).
    int halfRings = std::max(2, segments / 4);
    std::vector<ProfileRow> rows;
    rows.reserve(size_t(halfRings) * 2 + 2);
    for (int i = 0; i <= halfRings; ++i) {  // bottom pole up to the equator
        float phi = -kPi / 2 + kPi / 2 * float(i) / float(halfRings);
        float c = std::cos(phi), s = std::sin(phi);
        rows.push_back({radius * (i == 0 ? 0.0f : c), -straight / 2 + radius * s, c, s});
    }
    // A sphere's two equator rows would coincide: start the top half one row up.
    for (int i = straight > 0 ? 0 : 1; i <= halfRings; ++i) {  // equator up to the top pole
        float phi = kPi / 2 * float(i) / float(halfRings);
        float c = std::cos(phi), s = std::sin(phi);
        rows.push_back({radius * (i == halfRings ? 0.0f : c), straight / 2 + radius * s, c, s});
    }
    Lathe(rows.data(), int(rows.size()), segments, m);
}

void BuildCylinder(float radius, float height, int segments, Mesh& m) {
    ProfileRow rows[2] = {{radius, -height / 2, 1, 0}, {radius, height / 2, 1, 0}};
    Lathe(rows, 2, segments, m);
    AddDisc(radius, height / 2, 1, segments, m);
    AddDisc(radius, -height / 2, -1, segments, m);
}

// A tube of radius r swept along a closed path in a plane. `path` and `outward` give the path's points
// and in-plane outward directions; `planeNormal` is the plane's normal.
void SweepTube(const std::vector<Vec3>& path, const std::vector<Vec3>& outward, const Vec3& planeNormal, float r,
               int segments, Mesh& m) {
    uint32_t first = uint32_t(m.vertices().size());
    size_t count = path.size();
    for (size_t i = 0; i < count; ++i) {
        for (int s = 0; s < segments; ++s) {
            float a = 2 * kPi * float(s) / float(segments);
            Vec3 n = outward[i] * std::cos(a) + planeNormal * std::sin(a);
            m.AddVertex(path[i] + n * r, n);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        size_t j = (i + 1) % count;
        for (int s = 0; s < segments; ++s) {
            int t = (s + 1) % segments;
            uint32_t a = first + uint32_t(i * size_t(segments) + size_t(s));
            uint32_t b = first + uint32_t(j * size_t(segments) + size_t(s));
            uint32_t c = first + uint32_t(j * size_t(segments) + size_t(t));
            uint32_t d = first + uint32_t(i * size_t(segments) + size_t(t));
            m.AddQuad(a, b, c, d);
        }
    }
}

void BuildTorus(float radius, float tube, int segments, Mesh& m) {
    std::vector<Vec3> path, outward;
    for (int i = 0; i < segments; ++i) {
        float a = 2 * kPi * float(i) / float(segments);
        Vec3 dir(std::cos(a), 0, std::sin(a));
        path.push_back(dir * radius);
        outward.push_back(dir);
    }
    SweepTube(path, outward, Vec3(0, 1, 0), tube, std::max(3, segments / 2), m);
}

void BuildChainLink(float radius, float straight, float tube, int segments, Mesh& m) {
    // A stadium in the x-y plane: two half circles of `radius` whose centres are `straight` apart on y.
    std::vector<Vec3> path, outward;
    int half = std::max(2, segments / 2);
    for (int end = 0; end < 2; ++end) {
        float cy = end == 0 ? straight / 2 : -straight / 2;
        for (int i = 0; i <= half; ++i) {
            float a = kPi * float(i) / float(half) + (end == 0 ? 0.0f : kPi);
            Vec3 dir(std::cos(a), std::sin(a), 0);
            path.push_back(Vec3(0, cy, 0) + dir * radius);
            outward.push_back(dir);
        }
    }
    SweepTube(path, outward, Vec3(0, 0, 1), tube, std::max(3, segments / 2), m);
}

float SignedArea(const std::vector<Vec2>& p) {
    float area = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2& a = p[i];
        const Vec2& b = p[(i + 1) % p.size()];
        area += a.x * b.y - b.x * a.y;
    }
    return area * 0.5f;
}

float Cross2(Vec2 o, Vec2 a, Vec2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Ear clipping of a simple polygon given counter-clockwise; appends index triples into `out`.
void Triangulate(const std::vector<Vec2>& p, std::vector<std::array<int, 3>>& out) {
    std::vector<int> idx(p.size());
    for (size_t i = 0; i < p.size(); ++i) idx[i] = int(i);
    size_t guard = p.size() * p.size() + 8;
    while (idx.size() > 3 && guard-- > 0) {
        bool clipped = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            int ia = idx[(i + idx.size() - 1) % idx.size()], ib = idx[i], ic = idx[(i + 1) % idx.size()];
            if (Cross2(p[ia], p[ib], p[ic]) <= 0) continue;  // reflex or straight corner
            bool inside = false;
            for (int k : idx) {
                if (k == ia || k == ib || k == ic) continue;
                if (Cross2(p[ia], p[ib], p[k]) >= 0 && Cross2(p[ib], p[ic], p[k]) >= 0 && Cross2(p[ic], p[ia], p[k]) >= 0) {
                    inside = true;
                    break;
                }
            }
            if (inside) continue;
            out.push_back({ia, ib, ic});
            idx.erase(idx.begin() + long(i));
            clipped = true;
            break;
        }
        if (!clipped) break;  // not simple: keep what was clipped
    }
    if (idx.size() == 3) out.push_back({idx[0], idx[1], idx[2]});
}

void BuildPolygon(const std::vector<Vec2>& input, float height, Mesh& m) {
    if (input.size() < 3) return;
    float area = SignedArea(input);
    if (std::fabs(area) < 1e-8f) return;
    // Outline points are (x, z). Work counter-clockwise in (x, z).
    std::vector<Vec2> p = input;
    if (area < 0) std::reverse(p.begin(), p.end());
    std::vector<std::array<int, 3>> tris;
    Triangulate(p, tris);
    for (float y : {height, 0.0f}) {
        Vec3 n(0, y == height ? 1.0f : -1.0f, 0);
        if (height == 0 && y == 0) break;  // a flat outline needs only one cap
        uint32_t first = uint32_t(m.vertices().size());
        for (const Vec2& q : p) m.AddVertex({q.x, y, q.y}, n);
        for (const auto& t : tris) m.AddTriangle(first + uint32_t(t[0]), first + uint32_t(t[1]), first + uint32_t(t[2]));
    }
    if (height == 0) return;
    for (size_t i = 0; i < p.size(); ++i) {
        Vec2 a = p[i], b = p[(i + 1) % p.size()];
        Vec2 e = b - a;
        float len = glm::length(e);
        if (len < 1e-8f) continue;
        // Counter-clockwise in (x, z): the outside is to the right of each edge.
        Vec3 n(e.y / len, 0, -e.x / len);
        uint32_t v0 = m.AddVertex({a.x, 0, a.y}, n);
        uint32_t v1 = m.AddVertex({b.x, 0, b.y}, n);
        uint32_t v2 = m.AddVertex({b.x, height, b.y}, n);
        uint32_t v3 = m.AddVertex({a.x, height, a.y}, n);
        m.AddQuad(v0, v1, v2, v3);
    }
}

}  // namespace

namespace {
constexpr const char* kMeshKindNames[] = {"box", "sphere", "cylinder", "torus", "capsule", "plane", "chainLink", "polygon"};
}

std::span<const char* const> EnumNames(MeshKind) { return kMeshKindNames; }

std::string_view MeshKindName(MeshKind kind) {
    size_t i = size_t(kind);
    return i < std::size(kMeshKindNames) ? kMeshKindNames[i] : "box";
}

std::optional<MeshKind> ParseMeshKind(std::string_view name) {
    for (size_t i = 0; i < std::size(kMeshKindNames); ++i) {
        if (name == kMeshKindNames[i]) return MeshKind(i);
    }
    return std::nullopt;
}

void BuildMesh(const MeshShape& s, Mesh& m) {
    m.Clear();
    int seg = Segments(s);
    switch (s.kind) {
        case MeshKind::Box: BuildBox(s.size, m); break;
        case MeshKind::Plane: BuildPlane(s.size, m); break;
        case MeshKind::Sphere: BuildSphereLike(s.radius, 0, seg, m); break;
        case MeshKind::Capsule: BuildSphereLike(s.radius, std::max(0.0f, s.height - 2 * s.radius), seg, m); break;
        case MeshKind::Cylinder: BuildCylinder(s.radius, s.height, seg, m); break;
        case MeshKind::Torus: BuildTorus(s.radius, s.tubeRadius, seg, m); break;
        case MeshKind::ChainLink: BuildChainLink(s.radius, s.length, s.tubeRadius, seg, m); break;
        case MeshKind::Polygon: BuildPolygon(s.points, s.height, m); break;
    }
    m.Finish();
}

}  // namespace tether

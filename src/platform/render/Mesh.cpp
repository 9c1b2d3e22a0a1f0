/*
 * Builds the CPU side of a mesh: vertices first, then triangles that index them, then Finish for
 * the bounds. Changes bump the revision and mark the GPU copy stale.
 */
#include "platform/render/Mesh.h"

#include <algorithm>

#include "platform/render/GlDevice.h"

namespace tether {

Mesh::~Mesh() {
    if (GlDevice* device = gpu_.device.Get()) device->ReleaseMesh(gpu_);
}

uint32_t Mesh::AddVertex(const Vec3& position, const Vec3& normal) {
    vertices_.push_back({position, normal});
    gpuDirty_ = true;
    ++revision_;
    return uint32_t(vertices_.size() - 1);
}

void Mesh::AddTriangle(uint32_t a, uint32_t b, uint32_t c) {
    const MeshVertex& va = vertices_[a];
    const MeshVertex& vb = vertices_[b];
    const MeshVertex& vc = vertices_[c];
    // The cross product is the face normal of the order given. Positions (0,0,0), (1,0,0), (0,0,1)
    // give (0,-1,0); with vertex normals of +y the dot product is -3, so b and c are swapped.
    Vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    Vec3 facing = va.normal + vb.normal + vc.normal;
    if (glm::dot(face, facing) < 0) std::swap(b, c);
    indices_.push_back(a);
    indices_.push_back(b);
    indices_.push_back(c);
    gpuDirty_ = true;
    ++revision_;
}

void Mesh::Clear() {
    vertices_.clear();
    indices_.clear();
    gpuDirty_ = true;
    ++revision_;
}

void Mesh::Finish() {
    if (vertices_.empty()) {
        boundsMin_ = boundsMax_ = Vec3(0);
    } else {
        boundsMin_ = boundsMax_ = vertices_[0].position;
        for (const MeshVertex& v : vertices_) {
            boundsMin_ = glm::min(boundsMin_, v.position);
            boundsMax_ = glm::max(boundsMax_, v.position);
        }
    }
    gpuDirty_ = true;
    ++revision_;
}

}  // namespace tether

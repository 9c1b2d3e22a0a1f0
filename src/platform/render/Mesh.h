#pragma once
// Triangle meshes: vertex data kept on the CPU, uploaded to one GL vertex buffer (plus one index
// buffer) the first time a device draws it.
//
// Ownership: meshes are owned by a MeshLibrary (or by whoever made them); renderers refer to them
// through Ref<Mesh>. A mesh's GL objects are released when the mesh is destroyed, if the device that
// made them still exists; a device that goes first takes them with its context.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace tether {

class GlDevice;

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

// GL names of an uploaded mesh; zero when not uploaded. Only GlDevice reads or writes these.
struct GpuMesh {
    uint32_t vao = 0, vbo = 0, ibo = 0;
    int32_t indexCount = 0;
    Ref<GlDevice> device;
};

class Mesh : public Referenceable {
public:
    Mesh() = default;
    explicit Mesh(std::string name) : name_(std::move(name)) {}
    ~Mesh() override;

    const std::string& name() const { return name_; }
    const std::vector<MeshVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    Vec3 boundsMin() const { return boundsMin_; }
    Vec3 boundsMax() const { return boundsMax_; }
    int TriangleCount() const { return int(indices_.size() / 3); }

    uint32_t AddVertex(const Vec3& position, const Vec3& normal);
    // Adds a triangle wound counter-clockwise seen from the side its vertex normals face, whatever the
    // order given: generators need not track winding.
    void AddTriangle(uint32_t a, uint32_t b, uint32_t c);
    void AddQuad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { AddTriangle(a, b, c), AddTriangle(a, c, d); }
    void Clear();
    // Recomputes the bounds; generators call it when they are done. Marks the GPU copy out of date.
    void Finish();

    GpuMesh& gpu() { return gpu_; }
    bool gpuDirty() const { return gpuDirty_; }
    void MarkUploaded() { gpuDirty_ = false; }
    // Changes whenever the vertex data does: the renderer redraws a frame only when something in it changed.
    uint32_t revision() const { return revision_; }

private:
    std::string name_;
    std::vector<MeshVertex> vertices_;
    std::vector<uint32_t> indices_;
    Vec3 boundsMin_{0, 0, 0}, boundsMax_{0, 0, 0};
    GpuMesh gpu_;
    bool gpuDirty_ = true;
    uint32_t revision_ = 0;
};

}  // namespace tether

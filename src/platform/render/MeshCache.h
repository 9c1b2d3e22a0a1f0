#pragma once
// Procedural meshes shared by shape: every renderer asking for an equal MeshShape gets the same mesh
// (one vertex buffer however many chain links use it).
//
// Ownership is shared with the renderers that hold a mesh; Prune() drops the meshes nobody else holds.
#include <memory>
#include <vector>

#include "platform/render/Mesh.h"
#include "platform/render/MeshShape.h"

namespace tether {

class MeshCache {
public:
    // Builds the mesh on first request. Costs a linear search over the cached shapes.
    std::shared_ptr<Mesh> Get(const MeshShape& shape);
    // Drops every mesh held only by the cache.
    void Prune();
    void Clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        MeshShape shape;
        std::shared_ptr<Mesh> mesh;
    };
    std::vector<Entry> entries_;
};

}  // namespace tether

/*
 * Finds a shape by comparing its fields and builds a mesh only on a miss.
 */
#include "platform/render/MeshCache.h"

#include <algorithm>
#include <string>

namespace tether {

std::shared_ptr<Mesh> MeshCache::Get(const MeshShape& shape) {
    for (const Entry& e : entries_) {
        if (e.shape == shape) return e.mesh;
    }
    auto mesh = std::make_shared<Mesh>(std::string(MeshKindName(shape.kind)));
    BuildMesh(shape, *mesh);
    entries_.push_back({shape, mesh});
    return mesh;
}

void MeshCache::Prune() {
    // A count of one means only the cache's own pointer is left.
    std::erase_if(entries_, [](const Entry& e) { return e.mesh.use_count() == 1; });
}

}  // namespace tether

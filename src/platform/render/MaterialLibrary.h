#pragma once
// The named, shared materials of a run: what data files name as "material" assets.
//
// Ownership is shared: the library holds each material, and so does every renderer or component that
// was given it, so removing a material from the library never pulls it from under a renderer. Names
// are unique: adding a name that exists replaces the library's entry (holders of the old one keep it).
#include <memory>
#include <string_view>
#include <vector>

#include "platform/render/Material.h"

namespace tether {

class MaterialLibrary {
public:
    // Stores a copy of `material` under its name and returns it.
    std::shared_ptr<Material> Add(const Material& material);
    std::shared_ptr<Material> Find(std::string_view name) const;
    bool Remove(std::string_view name);
    void Clear() { materials_.clear(); }
    size_t size() const { return materials_.size(); }

private:
    std::vector<std::shared_ptr<Material>> materials_;
};

}  // namespace tether

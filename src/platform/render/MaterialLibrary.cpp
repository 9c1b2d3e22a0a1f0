/*
 * Keeps materials in a list searched in order by name. Add stores a copy, so later edits to the
 * caller's object do not reach it.
 */
#include "platform/render/MaterialLibrary.h"

#include <algorithm>

namespace tether {

std::shared_ptr<Material> MaterialLibrary::Add(const Material& material) {
    auto copy = std::make_shared<Material>(material);
    for (auto& m : materials_) {
        if (m->name() == material.name()) {
            // The entry is replaced in its slot, not appended, so Find and Remove can stop at the
            // first match.
            m = copy;
            return copy;
        }
    }
    materials_.push_back(copy);
    return copy;
}

std::shared_ptr<Material> MaterialLibrary::Find(std::string_view name) const {
    for (const auto& m : materials_) {
        if (m->name() == name) return m;
    }
    return nullptr;
}

bool MaterialLibrary::Remove(std::string_view name) {
    auto it = std::find_if(materials_.begin(), materials_.end(), [&](const auto& m) { return m->name() == name; });
    if (it == materials_.end()) return false;
    materials_.erase(it);
    return true;
}

}  // namespace tether

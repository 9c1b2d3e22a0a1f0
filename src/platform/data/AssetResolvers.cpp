/*
 * Keeps one pair of functions per asset kind and routes each lookup through Find, so an
 * unregistered kind ends in null or an empty string rather than an error.
 */
#include "platform/data/AssetResolvers.h"

namespace tether {

void AssetResolvers::Register(const std::string& kind, Resolver resolve, Namer nameOf) {
    byKind_[kind] = Entry{std::move(resolve), std::move(nameOf)};
}

const AssetResolvers::Entry* AssetResolvers::Find(std::string_view kind) const {
    auto it = byKind_.find(std::string(kind));
    return it == byKind_.end() ? nullptr : &it->second;
}

bool AssetResolvers::Has(std::string_view kind) const {
    return Find(kind) != nullptr;
}

std::shared_ptr<void> AssetResolvers::Resolve(std::string_view kind, std::string_view name) const {
    const Entry* e = Find(kind);
    // A kind registered with an empty function answers like an unknown one, because calling an
    // empty std::function would throw.
    return e && e->resolve ? e->resolve(name) : nullptr;
}

std::string AssetResolvers::NameOf(std::string_view kind, const std::shared_ptr<void>& asset) const {
    const Entry* e = Find(kind);
    return e && e->nameOf ? e->nameOf(asset) : std::string();
}

}  // namespace tether

#pragma once
// Shared assets named in data files ("material", "clip", "font"...), looked up through functions that
// the app registers per asset kind, so that this module needs none of the modules that own them.
//
// A resolver returns the shared asset for a name, or null when the name is unknown. A namer (optional)
// gives the name back for an asset, for writing files. Resolvers may capture libraries owned by the
// app; those must outlive every loader that holds a copy of these resolvers.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tether {

class AssetResolvers {
  public:
    using Resolver = std::function<std::shared_ptr<void>(std::string_view name)>;
    using Namer = std::function<std::string(const std::shared_ptr<void>& asset)>;

    // Replaces any resolver of that kind.
    void Register(const std::string& kind, Resolver resolve, Namer nameOf = {});
    bool Has(std::string_view kind) const;
    // Null for an unknown kind or name.
    std::shared_ptr<void> Resolve(std::string_view kind, std::string_view name) const;
    // Empty when the kind has no namer or the namer does not know the asset.
    std::string NameOf(std::string_view kind, const std::shared_ptr<void>& asset) const;

  private:
    struct Entry {
        Resolver resolve;
        Namer nameOf;
    };
    const Entry* Find(std::string_view kind) const;
    std::unordered_map<std::string, Entry> byKind_;
};

}  // namespace tether

#pragma once
// The check behind `tether --validate`: every data file under assets/ loaded as the game would load it,
// every problem reported.
//
// Checks the component declarations (no field may be named "type" or "enabled", which component
// entries use), assets/project.json, assets/materials.json, every scene (scenes/*.json) and every
// template (every other .json below a folder of assets/, except the folders that project.json lists
// in "skipFolders"). Scenes are built and resolved but never added to a scene, so no component code
// beyond constructors runs. Runs in a World of its own.
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/TypeInfo.h"
#include "platform/data/AssetResolvers.h"
#include "platform/data/DataErrors.h"
#include "platform/data/MaterialDesc.h"

namespace tether {

struct ValidateOptions {
    // The shaders and properties materials may use (empty lists: any).
    MaterialRules materials;
    // Run on the root of every template that loads, with the template's label ("assets/levels/a.json"),
    // for checks across objects that no single component can make.
    std::function<void(const GameObject& root, const std::string& label, DataErrors& errors)> checkTemplate;
};

// Appends one line per problem (no line twice) to `errors` and returns how many it appended; 0 means
// the assets are valid.
int ValidateAssets(const std::string& assetsDir, const TypeRegistry& types, const AssetResolvers& assets,
                   std::vector<std::string>& errors, const ValidateOptions& options = {});

}  // namespace tether

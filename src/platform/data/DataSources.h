#pragma once
// Everything that loading data files reads besides the files themselves.
//
// A DataLoader keeps its own copy. The registry holds pointers to static type declarations; the
// resolvers may capture libraries owned by the app, which must outlive the loader.
#include <string>

#include "platform/core/TypeInfo.h"
#include "platform/data/AssetResolvers.h"
#include "platform/data/ProjectSettings.h"

namespace tether {

struct DataSources {
    std::string assetsDir;  // the folder that holds scenes/, levels/, project.json...
    TypeRegistry types;
    AssetResolvers assets;
    ProjectSettings project;
};

}  // namespace tether

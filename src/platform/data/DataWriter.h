#pragma once
// Writes object trees back as data files, in the format the loader reads (docs/data-format.md).
//
// Every declared field of every component is written, so a written file loads back to the same
// values. References must stay inside the written objects and name them by unambiguous paths; assets
// are named through the resolvers' namers. Anything that cannot be written is an error and is written
// as null. Template instances are written out in full (the file does not remember them).
#include <string>
#include <utility>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/data/AssetResolvers.h"
#include "platform/data/DataErrors.h"
#include "platform/data/ProjectSettings.h"

namespace tether {

class DataWriter {
  public:
    // Both must outlive the writer.
    DataWriter(const ProjectSettings& project, const AssetResolvers& assets)
        : project_(project), assets_(assets) {}

    // A template file: `root` and its tree. `label` names the file in errors.
    std::string WriteTemplate(const GameObject& root, const std::string& label, DataErrors& errors) const;
    // A scene file: the roots in order.
    std::string WriteScene(const std::vector<const GameObject*>& roots, const std::string& label,
                           DataErrors& errors) const;

  private:
    ProjectSettings project_;
    AssetResolvers assets_;
};

}  // namespace tether

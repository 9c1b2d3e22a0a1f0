#pragma once
// Internal to the data module: turns the text of one scene or template file into objects.
//
// Objects are built detached from the scene: every field is set and every reference resolved before
// the caller puts them anywhere. On any error, whatever was built is handed to World::Destroy and no
// roots are returned.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSources.h"

namespace tether::dataimpl {

enum class FileKind {
    Scene,     // {"objects": [...]}: any number of roots
    Template,  // one object, the root
};

// Where templates named by a file come from (the DataLoader's per-world cache).
class TemplateSource {
  public:
    virtual ~TemplateSource() = default;
    // The template at `path` (relative to assets/), loaded once. On failure returns an empty ref and
    // sets `problem` to the message for the referring field; the template's own errors are added to
    // `errors`.
    virtual TemplateRef FindTemplate(std::string_view path, std::string& problem, DataErrors& errors) = 0;
    // For a field loaded on use: true when the source defers loading, with `ref` holding the normalised
    // path (and the tree, when it is loaded already); `problem` is set when the path names no file.
    // False when every template is loaded at once (the validator): the caller then uses FindTemplate.
    virtual bool DeferTemplate(std::string_view path, TemplateRef& ref, std::string& problem) = 0;
};

struct BuildContext {
    World& world;
    const DataSources& sources;
    TemplateSource& templates;
    // A detached object that holds copies of templates placed at the top of a file for a moment.
    std::function<GameObject*()> staging;
    // Whether the world can load scene NAME (for component data checks).
    std::function<bool(std::string_view)> sceneExists;
};

// Builds the file; returns its roots in file order, or none when the file has any error.
std::vector<GameObject*> BuildFile(const BuildContext& context, std::string_view text,
                                   const std::string& label, FileKind kind, DataErrors& errors);

}  // namespace tether::dataimpl

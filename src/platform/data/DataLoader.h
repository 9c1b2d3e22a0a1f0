#pragma once
// Scene and template files of one World: building scenes, loading templates once, the world's scene
// loader.
//
// The loader is a System owned by its World (InstallDataLoader adds it). Loading reads only the core
// field declarations (TypeRegistry, FieldInfo, ValueType), so every registered component type loads
// with no code here. File format and reference syntax: docs/data-format.md.
//
// Scenes: assets/scenes/NAME.json. Objects are built detached, every field set and every reference
// resolved, then the roots are added to the scene in file order (OnCreated runs root by root, parents
// before children). A file with any error adds nothing.
//
// Templates: a file path relative to assets/ is loaded once per World into a detached tree, never in
// the scene, and cached; TemplateRef fields get {root, path}; copies are made with
// World::Instantiate(*ref.root, parent). A failed load is cached too (its errors are reported again to
// every file that names it). A template destroyed by someone is loaded again when next asked for.
//
// Nothing here throws; every problem comes back as DataErrors.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/System.h"
#include "platform/core/World.h"
#include "platform/data/DataErrors.h"
#include "platform/data/DataSources.h"

namespace tether {

namespace dataimpl {
class TemplateSource;
}

class DataLoader : public System {
  public:
    DataLoader(World& world, DataSources sources);
    ~DataLoader() override;
    DataLoader(const DataLoader&) = delete;
    DataLoader& operator=(const DataLoader&) = delete;

    const DataSources& sources() const { return sources_; }
    // Replaces the sources and forgets the cached templates (trees already handed out stay as they are).
    void SetSources(DataSources sources);
    World& world() const { return world_; }

    // ---- scenes ----
    // Builds assets/scenes/NAME.json into the scene now (the world's scene loader calls this in frame
    // phase 2). On error nothing is added.
    DataErrors BuildScene(const std::string& name);
    // The same from text; `label` names it in errors (e.g. "assets/scenes/Test.json").
    DataErrors BuildSceneText(std::string_view text, const std::string& label);
    // Builds and resolves the scene without adding it to the scene, then destroys it: for validation.
    DataErrors CheckScene(const std::string& name);

    // ---- templates ----
    // The template at `path` (relative to assets/, e.g. "levels/level_01.json"); an empty ref on error.
    TemplateRef LoadTemplate(const std::string& path, DataErrors& errors);
    // The tree of a template reference, loading it if it was left for use (FieldInfo::loadOnUse): the
    // ref's own root while it lives, else the cached or freshly loaded tree; an empty ref, with the
    // file's errors in `errors`, when it does not build.
    TemplateRef Resolve(const TemplateRef& ref, DataErrors& errors);
    // Whether fields marked loaded-on-use are left unloaded (the default) or loaded with their file,
    // as the validator needs to check what they name. Set before building.
    void SetLoadTemplatesOnUse(bool onUse) { loadTemplatesOnUse_ = onUse; }
    // A copy of the template in the scene under `parent` (World::Instantiate); null on error.
    GameObject* Instantiate(const std::string& path, Transform* parent, DataErrors& errors);
    // Reads the template's file again and, when it builds without error, replaces the cached tree
    // (the old tree is destroyed; copies already made are independent and stay). On any error the
    // cached tree is kept and the errors are returned. Templates that name this one are not rebuilt.
    TemplateRef ReloadTemplate(const std::string& path, DataErrors& errors);
    // Paths of every template asked for so far, loaded or not, in first-asked order.
    const std::vector<std::string>& templatePaths() const { return templateOrder_; }

    // ---- files ----
    // Text that stands in for the file at `relPath` (relative to assets/), for tests and tools. Must be
    // set before the file is first loaded: cached templates are not reloaded.
    void SetFileText(const std::string& relPath, std::string text);
    // The text of an asset file as the loader would read it (a stand-in text first).
    bool ReadAssetText(const std::string& relPath, std::string& text, std::string& problem) const {
        return ReadAsset(relPath, text, problem);
    }

  private:
    friend class DataLoaderTemplates;
    enum class TemplateState { Loading, Loaded, Failed, Missing };
    struct TemplateEntry {
        TemplateState state = TemplateState::Loading;
        Ref<GameObject> root;
        DataErrors errors;  // the file's own errors, and those of templates it names
    };

    bool ReadAsset(const std::string& relPath, std::string& text, std::string& problem) const;
    // A scene the world can load: built in code, or a file (or stand-in text) under assets/scenes/.
    bool SceneExists(std::string_view name) const;
    std::vector<GameObject*> Build(const std::string& relPath, std::string_view text, bool scene,
                                   DataErrors& errors);
    std::vector<GameObject*> BuildSceneRoots(const std::string& name, DataErrors& errors);
    TemplateRef FindTemplate(std::string_view path, std::string& problem, DataErrors& errors);
    bool DeferTemplate(std::string_view path, TemplateRef& ref, std::string& problem);
    bool AssetFileExists(const std::string& relPath) const;

    World& world_;
    DataSources sources_;
    std::unique_ptr<dataimpl::TemplateSource> templateSource_;
    Ref<GameObject> staging_;
    std::unordered_map<std::string, TemplateEntry> templates_;
    std::vector<std::string> templateOrder_;
    bool loadTemplatesOnUse_ = true;
    std::vector<std::string> loadingStack_;
    std::unordered_map<std::string, std::string> fileTexts_;
};

// Adds a DataLoader to `world` (or replaces the sources of the one it has) and makes it the world's
// scene loader: world.LoadScene("Main") then builds assets/scenes/Main.json, logging every error of a
// scene that fails (which leaves the scene empty).
DataLoader& InstallDataLoader(World& world, DataSources sources);

}  // namespace tether

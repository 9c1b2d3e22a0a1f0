/*
 * Turns scene and template files into object trees, reading text set through SetFileText before
 * the disk. Scene roots are built afresh on each call and then added to the world or destroyed.
 * Templates are built once per normalized path and cached with their state, so later requests
 * reuse the tree or repeat the recorded failure. Building a file can lead back into FindTemplate
 * or DeferTemplate through templateSource_, which makes loading recursive; loadingStack_ records
 * the files in progress so that a cycle can be named.
 */
#include "platform/data/DataLoader.h"

#include <algorithm>
#include <filesystem>

#include "platform/data/FileBuilder.h"
#include "platform/data/TextFile.h"

namespace tether {

using dataimpl::AssetLabel;
using dataimpl::FileKind;

namespace {
// What a field naming a template is told, whether the template is loaded now or on use.
std::string NotInsideAssets(std::string_view rawPath) {
    return "template path \"" + std::string(rawPath) + "\" is not a path inside assets/";
}
std::string NotFound(const std::string& path) {
    return "template file \"" + path + "\" not found";
}
}  // namespace

// Passes the template requests that arise while a file is being built back to the loader that is
// building it. The loader owns this object, so the reference stays valid.
class DataLoaderTemplates : public dataimpl::TemplateSource {
  public:
    explicit DataLoaderTemplates(DataLoader& loader) : loader_(loader) {}
    TemplateRef FindTemplate(std::string_view path, std::string& problem, DataErrors& errors) override {
        return loader_.FindTemplate(path, problem, errors);
    }
    bool DeferTemplate(std::string_view path, TemplateRef& ref, std::string& problem) override {
        return loader_.DeferTemplate(path, ref, problem);
    }

  private:
    DataLoader& loader_;
};

DataLoader::DataLoader(World& world, DataSources sources)
    : world_(world),
      sources_(std::move(sources)),
      templateSource_(std::make_unique<DataLoaderTemplates>(*this)) {}

DataLoader::~DataLoader() = default;

// The cached templates came from the old sources, so they are forgotten and load again on demand.
// Texts given to SetFileText stay in force.
void DataLoader::SetSources(DataSources sources) {
    sources_ = std::move(sources);
    templates_.clear();
    templateOrder_.clear();
}

// Affects later reads only: a template already in the cache, even one recorded as missing, keeps
// its state until ReloadTemplate or SetSources.
void DataLoader::SetFileText(const std::string& relPath, std::string text) {
    fileTexts_[dataimpl::NormalizeAssetPath(relPath)] = std::move(text);
}

// Expects a normalized path, since that is how fileTexts_ is keyed. Text held in memory obeys the
// same kind of size limit as a file, so an oversized one fails here too.
bool DataLoader::ReadAsset(const std::string& relPath, std::string& text, std::string& problem) const {
    auto it = fileTexts_.find(relPath);
    if (it != fileTexts_.end()) {
        if (it->second.size() > dataimpl::kMaxFileBytes) {
            problem = "the file is larger than 16 MiB";
            return false;
        }
        text = it->second;
        return true;
    }
    return dataimpl::ReadTextFile(sources_.assetsDir + "/" + relPath, text, problem);
}

bool DataLoader::AssetFileExists(const std::string& relPath) const {
    if (fileTexts_.count(relPath)) return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(sources_.assetsDir + "/" + relPath, ec);
}

bool DataLoader::SceneExists(std::string_view name) const {
    if (world_.IsSceneRegistered(std::string(name))) return true;
    const std::string rel = dataimpl::NormalizeAssetPath("scenes/" + std::string(name) + ".json");
    // "scenes/" takes positions 0 to 6, so a slash from 7 on means a subfolder: "scenes/a/b.json"
    // has one at 8 and is refused. BuildSceneRoots applies the same rule.
    if (name.empty() || rel.empty() || rel.find('/', 7) != std::string::npos) return false;
    return AssetFileExists(rel);
}

std::vector<GameObject*> DataLoader::Build(const std::string& label, std::string_view text, bool scene,
                                           DataErrors& errors) {
    // Created on first demand and shared by later builds; a staging object that has been destroyed
    // is replaced.
    auto staging = [this] {
        if (!staging_) staging_ = world_.CreateDetached("(data loader staging)");
        return staging_.Get();
    };
    auto sceneExists = [this](std::string_view name) { return SceneExists(name); };
    const dataimpl::BuildContext context{world_, sources_, *templateSource_, staging, sceneExists};
    return dataimpl::BuildFile(context, text, label, scene ? FileKind::Scene : FileKind::Template, errors);
}

// ---- scenes ----

std::vector<GameObject*> DataLoader::BuildSceneRoots(const std::string& name, DataErrors& errors) {
    const std::string rel = dataimpl::NormalizeAssetPath("scenes/" + name + ".json");
    const std::string label = AssetLabel(rel.empty() ? "scenes/" + name + ".json" : rel);
    if (name.empty() || rel.empty() || rel.find('/', 7) != std::string::npos) {
        errors.Add(label, "", "", "not a scene name");
        return {};
    }
    std::string text, problem;
    if (!ReadAsset(rel, text, problem)) {
        errors.Add(label, "", "", problem);
        return {};
    }
    return Build(label, text, true, errors);
}

DataErrors DataLoader::BuildScene(const std::string& name) {
    DataErrors errors;
    for (GameObject* root : BuildSceneRoots(name, errors)) world_.AddToScene(root);
    return errors;
}

DataErrors DataLoader::BuildSceneText(std::string_view text, const std::string& label) {
    DataErrors errors;
    for (GameObject* root : Build(label, text, true, errors)) world_.AddToScene(root);
    return errors;
}

// Takes the same path as BuildScene up to the finished roots, then destroys them instead of adding
// them to the scene.
DataErrors DataLoader::CheckScene(const std::string& name) {
    DataErrors errors;
    for (GameObject* root : BuildSceneRoots(name, errors)) world_.Destroy(root);
    return errors;
}

// ---- templates ----

TemplateRef DataLoader::FindTemplate(std::string_view rawPath, std::string& problem, DataErrors& errors) {
    const std::string path = dataimpl::NormalizeAssetPath(rawPath);
    if (path.empty()) {
        problem = NotInsideAssets(rawPath);
        return {};
    }
    auto [it, fresh] = templates_.try_emplace(path);
    TemplateEntry& entry = it->second;  // stays valid while the map grows
    if (fresh) templateOrder_.push_back(path);
    if (!fresh) {
        switch (entry.state) {
            case TemplateState::Loading: {
                // The chain starts at the first occurrence of the path, leaving out files that
                // merely led to the cycle. With x, a, b on the stack and a requested again, it
                // reads "a -> b -> a".
                std::string chain;
                auto from = std::find(loadingStack_.begin(), loadingStack_.end(), path);
                for (auto s = from; s != loadingStack_.end(); ++s) chain += *s + " -> ";
                problem = "template \"" + path + "\" includes itself: " + chain + path;
                return {};
            }
            case TemplateState::Loaded:
                if (entry.root) return TemplateRef{entry.root, path};
                break;  // destroyed since: load it again
            case TemplateState::Failed:
                problem = "template \"" + path + "\" has errors";
                errors.Append(entry.errors);
                return {};
            case TemplateState::Missing:
                problem = NotFound(path);
                return {};
        }
    }
    entry = TemplateEntry{};
    std::string text, readProblem;
    if (!ReadAsset(path, text, readProblem)) {
        // The wording of the problem is the only thing that separates a missing file from an
        // unreadable one, so this text must match what ReadTextFile reports. Both outcomes are
        // cached, and later requests do not try the file again.
        if (readProblem == "file not found") {
            entry.state = TemplateState::Missing;
            problem = NotFound(path);
        } else {
            entry.state = TemplateState::Failed;
            entry.errors.Add(AssetLabel(path), "", "", readProblem);
            problem = "template \"" + path + "\" has errors";
            errors.Append(entry.errors);
        }
        return {};
    }
    // The path is on the stack exactly while Build runs, because nested requests come back into
    // this method during that call.
    loadingStack_.push_back(path);
    DataErrors own;
    std::vector<GameObject*> roots = Build(AssetLabel(path), text, false, own);
    loadingStack_.pop_back();
    TemplateEntry& done = templates_[path];
    done.errors = std::move(own);
    if (roots.empty()) {
        done.state = TemplateState::Failed;
        problem = "template \"" + path + "\" has errors";
        errors.Append(done.errors);
        return {};
    }
    done.state = TemplateState::Loaded;
    done.root = Ref<GameObject>(roots.front());
    return TemplateRef{done.root, path};
}

// Returns false when deferring is switched off, leaving ref untouched. Otherwise it returns true
// even for a bad path, and the caller has to look at problem.
bool DataLoader::DeferTemplate(std::string_view rawPath, TemplateRef& ref, std::string& problem) {
    if (!loadTemplatesOnUse_) return false;
    ref.path = dataimpl::NormalizeAssetPath(rawPath);
    if (ref.path.empty()) {
        problem = NotInsideAssets(rawPath);
        return true;
    }
    // Only a tree that is already loaded is handed out. For other paths the file's existence is
    // checked but not its content, so errors inside it appear when Resolve loads it.
    if (auto it = templates_.find(ref.path);
        it != templates_.end() && it->second.state == TemplateState::Loaded)
        ref.root = it->second.root;
    else if (!AssetFileExists(ref.path))
        problem = NotFound(ref.path);
    return true;
}

// A reference without root and path counts as unset and gives an empty result with no error. One
// whose tree was destroyed still has its path and loads through that.
TemplateRef DataLoader::Resolve(const TemplateRef& ref, DataErrors& errors) {
    if (ref.root) return ref;
    if (ref.path.empty()) return {};
    return LoadTemplate(ref.path, errors);
}

TemplateRef DataLoader::ReloadTemplate(const std::string& rawPath, DataErrors& errors) {
    const std::string path = dataimpl::NormalizeAssetPath(rawPath);
    auto it = templates_.find(path);
    if (it == templates_.end()) return LoadTemplate(rawPath, errors);
    // The entry is set aside rather than dropped, because LoadTemplate builds anew only if the
    // cache has no entry, and a failed build needs the old one back.
    TemplateEntry previous = std::move(it->second);
    templates_.erase(it);
    // FindTemplate appends the path again for a fresh entry, so leaving it here would list it
    // twice.
    templateOrder_.erase(std::remove(templateOrder_.begin(), templateOrder_.end(), path), templateOrder_.end());
    DataErrors fresh;
    TemplateRef ref = LoadTemplate(path, fresh);
    if (ref.root && fresh.ok()) {
        // The old tree goes only after the new one is cached. References to it that become null
        // find the replacement by path in Resolve.
        if (GameObject* old = previous.root.Get()) world_.Destroy(old);
        return ref;
    }
    // The new text does not build: the last good tree stays in use.
    if (GameObject* failed = ref.root.Get()) world_.Destroy(failed);
    // The result may therefore hold a usable root although errors were added, so success must be
    // judged by errors and not by the reference.
    templates_[path] = std::move(previous);
    errors.Append(fresh);
    return TemplateRef{templates_[path].root, path};
}

TemplateRef DataLoader::LoadTemplate(const std::string& path, DataErrors& errors) {
    std::string problem;
    // count() includes dropped lines, so the comparison below notices new errors even when the
    // list is already full.
    const size_t before = errors.count();
    TemplateRef ref = FindTemplate(path, problem, errors);
    if (ref.root || errors.count() > before) return ref;  // a broken template's errors name it already
    // Asked for directly, a missing file is the file's own error.
    const std::string normalized = dataimpl::NormalizeAssetPath(path);
    auto it = templates_.find(normalized);
    if (it != templates_.end() && it->second.state == TemplateState::Missing)
        errors.Add(AssetLabel(normalized), "", "", "file not found");
    else
        errors.Add(problem);
    return ref;
}

GameObject* DataLoader::Instantiate(const std::string& path, Transform* parent, DataErrors& errors) {
    TemplateRef ref = LoadTemplate(path, errors);
    return ref.root ? world_.Instantiate(*ref.root, parent) : nullptr;
}

// ---- installation ----

DataLoader& InstallDataLoader(World& world, DataSources sources) {
    DataLoader* loader = world.GetSystem<DataLoader>();
    if (!loader) {
        loader = world.AddSystem(std::make_unique<DataLoader>(world, std::move(sources)));
    } else {
        loader->SetSources(std::move(sources));
    }
    world.SetSceneLoader([loader](World&, const std::string& name) {
        DataErrors errors = loader->BuildScene(name);
        errors.WriteToLog();
        return errors.ok();
    });
    return *loader;
}

}  // namespace tether

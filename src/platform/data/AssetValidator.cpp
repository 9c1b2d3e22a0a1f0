/*
 * Walks the JSON files below an assets folder and loads each through one DataLoader in a private
 * World, as a scene or as a template. Declarations, project settings and materials are checked
 * first, because the walk needs the skip list that the settings supply. Problems gather in
 * separate reports, which are merged at the end into the caller's list without repeats.
 */
#include "platform/data/AssetValidator.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

#include "platform/data/DataLoader.h"
#include "platform/data/MaterialDesc.h"
#include "platform/data/ProjectSettings.h"

namespace tether {

namespace {

void CheckDeclarations(const TypeRegistry& types, DataErrors& errors) {
    for (const TypeInfo* t : types.All())
        for (const FieldInfo* f : t->AllFields())
            if (f->name == "type" || f->name == "enabled")
                errors.Add("component type " + t->name, "", f->name,
                           "a field cannot be named \"" + f->name + "\": component entries use that key");
}

// Data files below assets/ by relative path, sorted so that reports are repeatable.
std::vector<std::string> JsonFiles(const std::string& assetsDir, DataErrors& errors) {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    std::error_code ec;
    fs::recursive_directory_iterator it(assetsDir, fs::directory_options::skip_permission_denied, ec), end;
    if (ec) {
        errors.Add(assetsDir, "", "", "cannot read the assets folder: " + ec.message());
        return out;
    }
    for (; it != end; it.increment(ec)) {
        if (ec) break;
        // The extension match is exact, so a file ending in ".JSON" is passed over.
        if (!it->is_regular_file(ec) || it->path().extension() != ".json") continue;
        out.push_back(fs::relative(it->path(), assetsDir, ec).generic_string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

int ValidateAssets(const std::string& assetsDir, const TypeRegistry& types, const AssetResolvers& assets,
                   std::vector<std::string>& errors, const ValidateOptions& options) {
    std::vector<DataErrors> reports(1);
    CheckDeclarations(types, reports.back());
    DataSources sources{assetsDir, types, assets, LoadProjectSettings(assetsDir, reports.back())};
    LoadMaterialDescs(assetsDir, reports.back(), options.materials);

    World world;
    world.SetPlaying(false);
    DataLoader& loader = *world.AddSystem(std::make_unique<DataLoader>(world, sources));
    loader.SetLoadTemplatesOnUse(false);  // the data checks of a scene see every template it names
    for (const std::string& rel : JsonFiles(assetsDir, reports.back())) {
        const size_t slash = rel.find('/');
        // Files directly in the assets folder have no slash.
        if (slash == std::string::npos) continue;  // project.json, materials.json
        const std::string folder = rel.substr(0, slash);
        const auto& skip = sources.project.skipFolders;
        // A skipped folder may be nested ("levels/plans"): everything below it is skipped.
        if (std::any_of(skip.begin(), skip.end(), [&](const std::string& s) {
                // The length test guards the index, and the slash test keeps "levels/plans" from
                // also skipping "levels/plans2/a.json".
                return rel.size() > s.size() && rel.compare(0, s.size(), s) == 0 && rel[s.size()] == '/';
            }))
            continue;
        // A fresh report per file gives each its own kMaxLines limit, so one bad file cannot crowd
        // out the others.
        reports.emplace_back();
        // Only direct children of scenes/ are scenes; "scenes/parts/a.json" is loaded as a
        // template.
        if (folder == "scenes" && rel.find('/', slash + 1) == std::string::npos) {
            // Drops the folder, the slash and the five characters of ".json": for
            // "scenes/Main.json", 16 - 6 - 1 - 5 leaves the 4 of "Main".
            const std::string name = rel.substr(slash + 1, rel.size() - slash - 1 - 5);
            reports.back() = loader.CheckScene(name);
        } else {
            const TemplateRef ref = loader.LoadTemplate(rel, reports.back());
            if (const GameObject* root = ref.root.Get(); root && options.checkTemplate)
                options.checkTemplate(*root, "assets/" + rel, reports.back());
        }
    }

    // Seeded with the caller's lines, so one already there is neither appended nor counted. A
    // broken template's errors come back through every file naming it, and collapse here too.
    std::unordered_set<std::string> seen(errors.begin(), errors.end());
    int added = 0;
    for (const DataErrors& r : reports)
        for (std::string& line : r.lines())
            if (seen.insert(line).second) {
                errors.push_back(std::move(line));
                ++added;
            }
    return added;
}

}  // namespace tether

/*
 * Checks plans and levels against each other in both directions: a level listed in a readable
 * scene must have a plan file, and a file in levels/plans must parse, name the level it sits
 * beside and use names that level holds. ValidateLevelPlans scans the folders and hands each plan
 * to CheckLevelPlanFile. Problems gather in one DataErrors and are then merged into the caller's
 * list without repeats.
 */
#include "game/flow/PlanCheck.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "game/flow/LevelPlan.h"
#include "platform/core/GameObject.h"
#include "platform/data/DataLoader.h"

namespace tether::game {

namespace fs = std::filesystem;

namespace {
// How error lines name a file under assets/.
std::string AssetLabel(const std::string& relPath) {
    return "assets/" + relPath;
}
}  // namespace

bool CheckLevelPlanFile(DataLoader& loader, const std::string& planPath, DataErrors& errors) {
    const std::string label = AssetLabel(planPath);
    std::string text, problem;
    if (!loader.ReadAssetText(planPath, text, problem)) {
        errors.Add(label, "", "", problem);
        return false;
    }
    LevelPlan plan;
    if (!ParseLevelPlan(text, label, plan, errors)) return false;
    // Maps the level named inside back to its plan path, which catches a plan copied from another
    // level: levels/A.json gives levels/plans/A.json, not levels/plans/B.json. The strings must
    // match exactly, so planPath has to use forward slashes and start at levels/.
    if (PlanPathFor(plan.level) != planPath) {
        errors.Add(label, "", "level", "\"" + plan.level + "\" is not the level this plan sits beside");
        return false;
    }
    DataErrors levelErrors;  // the level's own problems are the level file's to report
    const TemplateRef level = loader.LoadTemplate(plan.level, levelErrors);
    const GameObject* root = level.root.Get();
    if (!root) {
        errors.Add(label, "", "level", "\"" + plan.level + "\" does not load");
        return false;
    }
    return CheckPlanNames(plan, *root, label, errors);
}

namespace {

// The .json files directly in `folder` (relative to assets/), sorted.
std::vector<std::string> JsonFilesIn(const std::string& assetsDir, const std::string& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    // With the error_code overloads a missing folder does not throw; it yields an empty list.
    for (fs::directory_iterator it(fs::path(assetsDir) / folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json")
            out.push_back(folder + "/" + it->path().filename().string());
    // Directory order is unspecified; sorting gives error lines the same order on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// The level templates that the level managers of a scene file list; none when it does not parse.
std::vector<std::string> PlayedLevels(const std::string& sceneText) {
    std::vector<std::string> out;
    // The flags turn parse exceptions off, so bad text comes back as a discarded value, and let
    // comments in the JSON pass.
    const nlohmann::json scene = nlohmann::json::parse(sceneText, nullptr, false, true);
    // A lambda cannot name itself, so it receives itself as `self`. It visits values at any depth,
    // wherever a manager is nested.
    const auto walk = [&](const nlohmann::json& j, const auto& self) -> void {
        if (j.is_object()) {
            const auto type = j.find("type");
            const auto list = j.find("levelTemplates");
            if (type != j.end() && *type == "LevelManager" && list != j.end() && list->is_array())
                for (const auto& t : *list)
                    if (t.is_string()) out.push_back(t.get<std::string>());
            for (const auto& [k, v] : j.items()) self(v, self);
        } else if (j.is_array()) {
            for (const auto& v : j) self(v, self);
        }
    };
    if (!scene.is_discarded()) walk(scene, walk);
    std::sort(out.begin(), out.end());
    // unique drops only neighbouring repeats, hence the sort before it: b, a, b becomes a, b.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace

int ValidateLevelPlans(DataLoader& loader, const std::string& assetsDir, std::vector<std::string>& errors) {
    DataErrors found;
    // Every level a scene plays has its plan.
    for (const std::string& scene : JsonFilesIn(assetsDir, "scenes")) {
        std::string text, problem;
        if (!loader.ReadAssetText(scene, text, problem)) continue;  // the scene check reports it
        for (const std::string& level : PlayedLevels(text)) {
            std::error_code ec;
            if (!fs::is_regular_file(fs::path(assetsDir) / PlanPathFor(level), ec))
                found.Add(AssetLabel(level), "", "", "has no plan (" + AssetLabel(PlanPathFor(level)) + ")");
        }
    }
    for (const std::string& plan : JsonFilesIn(assetsDir, "levels/plans"))
        CheckLevelPlanFile(loader, plan, found);
    // Seeded with the caller's lines, so those are neither repeated nor counted. If errors holds A
    // and the checks find A, B, B, only B is appended and 1 returned.
    std::unordered_set<std::string> seen(errors.begin(), errors.end());
    int added = 0;
    for (std::string& line : found.lines())
        if (seen.insert(line).second) {
            errors.push_back(std::move(line));
            ++added;
        }
    return added;
}

}  // namespace tether::game

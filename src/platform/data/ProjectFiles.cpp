// assets/project.json and assets/materials.json.
#include <algorithm>
#include <cctype>

#include "platform/data/JsonRead.h"
#include "platform/data/MaterialDesc.h"
#include "platform/data/ProjectSettings.h"
#include "platform/data/TextFile.h"

namespace tether {

using dataimpl::IsCommentKey;
using dataimpl::Json;

// The lowest matching index wins. Unnamed slots are passed over, so an empty name gives -1 instead
// of the first free slot, which would be 1 with the default layers.
int ProjectSettings::FindLayer(std::string_view name) const {
    for (int i = 0; i < kLayerCount; ++i)
        if (!layers[static_cast<size_t>(i)].empty() && layers[static_cast<size_t>(i)] == name) return i;
    return -1;
}

// The untagged name is answered before the list is searched, so it holds even when tags is empty.
// The comparison is case-sensitive.
bool ProjectSettings::HasTag(std::string_view tag) const {
    return tag == kUntagged || std::find(tags.begin(), tags.end(), tag) != tags.end();
}

namespace {

// Replaces out with the usable names of a JSON list. A bad entry is reported and dropped while the
// rest still count: ["A", "", "B"] gives A and B plus one error for entry 1.
void ReadNameList(const Json& v, const std::string& label, const char* key, std::vector<std::string>& out,
                  DataErrors& errors) {
    if (!v.is_array()) {
        errors.Add(label, key, "", "expected a list of texts");
        return;
    }
    // Cleared only once the value is known to be a list, so a value of the wrong type keeps the
    // defaults while [] really empties them.
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        // Counts by position in the JSON list, not in out, so the message points at the entry as
        // written even after earlier ones were dropped.
        const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
        if (!v[i].is_string() || v[i].get_ref<const std::string&>().empty()) {
            errors.Add(label, where, "", "expected a name");
            continue;
        }
        const std::string& s = v[i].get_ref<const std::string&>();
        // Compares with the names accepted so far, so the first occurrence stays and the repeat is
        // dropped.
        if (std::find(out.begin(), out.end(), s) != out.end()) {
            errors.Add(label, where, "", "\"" + s + "\" is listed twice");
            continue;
        }
        out.push_back(s);
    }
}

// Handles each key on its own, so one bad value does not stop the others from being read. Single
// values leave their message in problem, which is reported once at the end of the loop body; the
// name lists report their own entries and leave problem empty.
void ReadPhysics(const Json& v, const std::string& label, ProjectPhysics& out, DataErrors& errors) {
    if (!v.is_object()) {
        errors.Add(label, "physics", "", "expected an object");
        return;
    }
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& k = it.key();
        if (IsCommentKey(k)) continue;
        const std::string field = "physics." + k;
        std::string problem;
        if (k == "queriesHitTriggers") {
            if (it->is_boolean())
                out.queriesHitTriggers = it->get<bool>();
            else
                problem = "expected true or false";
        } else if (k == "gravity") {
            // Read into a local first, so a list that fails halfway cannot leave gravity partly
            // changed. The numbers go in through a pointer to x, which needs x, y and z to lie
            // next to each other.
            Vec3 g{};
            problem = dataimpl::ReadVec(*it, 3, &g.x, "a list of 3 numbers");
            if (problem.empty()) out.gravity = g;
        } else if (k == "fixedStep") {
            float s = 0;
            problem = dataimpl::ReadFloat(*it, s);
            // The range is tested only when the number itself was readable, so the first message
            // is kept. 0 is refused and 1 is accepted; the negated form would also refuse a NaN,
            // which fails both comparisons.
            if (problem.empty() && !(s > 0 && s <= 1)) problem = "expected a number of seconds in (0, 1]";
            if (problem.empty()) out.fixedStep = s;
        } else if (k == "queryOnlyLayers") {
            ReadNameList(*it, label, "physics.queryOnlyLayers", out.queryOnlyLayers, errors);
        } else if (k == "debrisLayers") {
            ReadNameList(*it, label, "physics.debrisLayers", out.debrisLayers, errors);
        } else {
            problem = "unknown key (physics has queriesHitTriggers, gravity, fixedStep, queryOnlyLayers, "
                      "debrisLayers)";
        }
        if (!problem.empty()) errors.Add(label, field, "", problem);
    }
}

}  // namespace

// Starts from the defaults and overwrites them key by key, so there is always a usable result,
// even for text that does not parse. The return value does not show failure; callers learn of it
// from errors alone.
ProjectSettings ParseProjectSettings(std::string_view text, const std::string& label, DataErrors& errors) {
    ProjectSettings s;
    Json doc;
    if (!dataimpl::ParseJson(text, label, doc, errors)) return s;
    if (!doc.is_object()) {
        errors.Add(label, "", "", "expected an object with layers, tags and physics");
        return s;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        if (IsCommentKey(k)) continue;
        if (k == "layers") {
            // A list that is too long is refused as a whole, not cut: with 33 names the default
            // layers stay.
            if (!v.is_array() || v.size() > ProjectSettings::kLayerCount) {
                errors.Add(label, "layers", "", "expected a list of at most 32 layer names");
                continue;
            }
            // Built aside with all names empty, so the file's list replaces the defaults instead
            // of mixing with them. A slot the list leaves out ends up unnamed, including slot 0.
            std::array<std::string, ProjectSettings::kLayerCount> layers{};
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string where = "layers[" + std::to_string(i) + "]";
                if (!v[i].is_string()) {
                    errors.Add(label, where, "", "expected a text (\"\" for an unnamed layer)");
                    continue;
                }
                const std::string& name = v[i].get_ref<const std::string&>();
                // Layer names must be unique because FindLayer returns one index per name. Empty
                // names are exempt, since many slots may be unnamed. The first use keeps the name
                // and the repeated slot stays unnamed.
                if (!name.empty() && std::find(layers.begin(), layers.end(), name) != layers.end()) {
                    errors.Add(label, where, "", "\"" + name + "\" names two layers");
                    continue;
                }
                layers[i] = name;
            }
            // Also catches short lists: ["Default"] leaves slot 2 empty, which is reported like a
            // wrong name. Putting the name back means slot 2 carries it in whatever settings are
            // returned.
            if (layers[ProjectSettings::kIgnoreRaycastLayer] != ProjectSettings::kIgnoreRaycastName) {
                errors.Add(label, "layers[2]", "",
                           "layer 2 is the ignore-raycast layer: it must be named \"Ignore Raycast\"");
                layers[ProjectSettings::kIgnoreRaycastLayer] = ProjectSettings::kIgnoreRaycastName;
            }
            s.layers = layers;
        } else if (k == "tags") {
            ReadNameList(v, label, "tags", s.tags, errors);
        } else if (k == "skipFolders") {
            ReadNameList(v, label, "skipFolders", s.skipFolders, errors);
        } else if (k == "physics") {
            ReadPhysics(v, label, s.physics, errors);
        } else {
            errors.Add(label, k, "",
                       "unknown key (project settings have layers, tags, physics, skipFolders)");
        }
    }
    // Must come after the loop, because the names are checked against the final layers, whether
    // those came from the file or from the defaults. An unknown name is reported but stays in its
    // list, so users of these lists can still get -1 from FindLayer.
    for (const auto& [key, names] : {std::pair{"queryOnlyLayers", &s.physics.queryOnlyLayers},
                                     std::pair{"debrisLayers", &s.physics.debrisLayers}})
        for (size_t i = 0; i < names->size(); ++i)
            if (s.FindLayer((*names)[i]) < 0)
                errors.Add(label, std::string("physics.") + key + "[" + std::to_string(i) + "]", "",
                           "\"" + (*names)[i] + "\" is not a layer");
    return s;
}

// A missing project.json is reported as an error, unlike a missing materials.json, and the
// defaults are returned.
ProjectSettings LoadProjectSettings(const std::string& assetsDir, DataErrors& errors) {
    const std::string label = dataimpl::AssetLabel("project.json");
    std::string text, problem;
    if (!dataimpl::ReadTextFile(assetsDir + "/project.json", text, problem)) {
        errors.Add(label, "", "", problem);
        return ProjectSettings{};
    }
    return ParseProjectSettings(text, label, errors);
}

namespace {
// The sizes are compared first because std::equal takes no end for b and would read past a shorter
// one. The casts are needed because std::tolower is undefined for negative char values, which
// bytes outside ASCII can be.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Joins the names for an error message: "a" and "b" give "a, b", and no names give an empty text.
std::string Choices(std::span<const std::string_view> names) {
    std::string out;
    for (std::string_view k : names) out += (out.empty() ? "" : ", ") + std::string(k);
    return out;
}
}  // namespace

// A material is taken whole or not at all: one bad entry drops it, but its other keys are still
// checked so that one run reports all its problems. An empty shaders or properties list in rules
// turns that check off.
std::vector<MaterialDesc> ParseMaterialDescs(std::string_view text, const std::string& label,
                                             DataErrors& errors, const MaterialRules& rules) {
    const auto knownShaders = rules.shaders;
    const auto knownProperties = rules.properties;
    std::vector<MaterialDesc> out;
    Json doc;
    if (!dataimpl::ParseJson(text, label, doc, errors)) return out;
    if (!doc.is_object()) {
        errors.Add(label, "", "", "expected an object of materials by name");
        return out;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& name = it.key();
        if (IsCommentKey(name)) continue;
        if (!it->is_object()) {
            errors.Add(label, name, "", "expected an object with a shader and properties");
            continue;
        }
        MaterialDesc m;
        m.name = name;
        bool ok = true;
        for (auto p = it->begin(); p != it->end(); ++p) {
            const std::string& key = p.key();
            if (IsCommentKey(key)) continue;
            if (key == "shader") {
                if (!p->is_string()) {
                    errors.Add(label, name, key, "expected a shader name");
                    ok = false;
                    continue;
                }
                const std::string& shader = p->get_ref<const std::string&>();
                // The shader is matched without regard to case, but m.shader keeps the file's
                // spelling, so later lookups cannot count on the spelling in rules.
                if (!knownShaders.empty() &&
                    std::none_of(knownShaders.begin(), knownShaders.end(),
                                 [&](std::string_view k) { return SameIgnoringCase(k, shader); })) {
                    errors.Add(label, name, key,
                               "unknown shader \"" + shader + "\"; expected one of " + Choices(knownShaders));
                    ok = false;
                    continue;
                }
                m.shader = shader;
            } else if (!knownProperties.empty() && std::find(knownProperties.begin(), knownProperties.end(),
                                                             key) == knownProperties.end()) {
                // Property names must match exactly, unlike shader names. The shader key is
                // handled before this test, so it need not be in the list.
                errors.Add(label, name, key, "unknown property; expected one of " + Choices(knownProperties));
                ok = false;
            } else if (p->is_number()) {
                float f = 0;
                // The JSON type alone decides between a number and a colour; the property's name
                // plays no part.
                const std::string problem = dataimpl::ReadFloat(*p, f);
                if (!problem.empty()) {
                    errors.Add(label, name, key, problem);
                    ok = false;
                    continue;
                }
                m.numbers.emplace_back(key, f);
            } else {
                // Whatever is not a number lands here, including true and null, so ReadColor has
                // to report the wrong types.
                Color c;
                const std::string problem = dataimpl::ReadColor(*p, c);
                if (!problem.empty()) {
                    // Searching backwards from position 0 tests for a prefix. A message starting
                    // with "expected" says which types fit, so numbers are added to it; other
                    // messages concern a value of the right type and stay as they are.
                    errors.Add(label, name, key,
                               problem.rfind("expected", 0) == 0 ? problem + ", or a number" : problem);
                    ok = false;
                    continue;
                }
                m.colors.emplace_back(key, c);
            }
        }
        // A material without a shader key still passes, with m.shader left at its default.
        if (ok) out.push_back(std::move(m));
    }
    return out;
}

std::vector<MaterialDesc> LoadMaterialDescs(const std::string& assetsDir, DataErrors& errors,
                                            const MaterialRules& rules) {
    const std::string label = dataimpl::AssetLabel("materials.json");
    std::string text, problem;
    if (!dataimpl::ReadTextFile(assetsDir + "/materials.json", text, problem)) {
        // Materials are optional, so a missing file gives an empty list without an error. This
        // relies on the exact text ReadTextFile sets; rewording it there would turn every missing
        // file into an error.
        if (problem != "file not found") errors.Add(label, "", "", problem);
        return {};
    }
    return ParseMaterialDescs(text, label, errors, rules);
}

}  // namespace tether

#pragma once
// The named materials of assets/materials.json, as plain records. The app hands them to the render
// module's material library; this module knows nothing of drawing.
//
//   { "Chain":  { "shader": "Lit", "_BaseColor": [0.9, 0.2, 0.2], "_Smoothness": 0.4 },
//     "Ground": { "shader": "Unlit", "_BaseColor": "#3a3a48" } }
//
// Every key other than "shader" is a property: a colour ([r, g, b], [r, g, b, a] in 0..1, or
// "#rrggbb[aa]") or a number. Keys starting with "$" or "//" are comments.
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/DataErrors.h"

namespace tether {

struct MaterialDesc {
    static constexpr std::string_view kDefaultShader = "Lit";
    std::string name;
    std::string shader{kDefaultShader};
    std::vector<std::pair<std::string, Color>> colors;  // by property name ("_BaseColor" is the main colour)
    std::vector<std::pair<std::string, float>> numbers;
};

// What the drawing code understands. An empty list accepts anything.
struct MaterialRules {
    std::span<const std::string_view> shaders;     // shader names, matched ignoring case
    std::span<const std::string_view> properties;  // property keys, matched exactly
};

// Reads <assetsDir>/materials.json (errors name "assets/materials.json"), materials in name order; a
// missing file gives no materials and no error. A material with an error (an unknown shader or
// property among them) is left out.
std::vector<MaterialDesc> LoadMaterialDescs(const std::string& assetsDir, DataErrors& errors,
                                            const MaterialRules& rules = {});
std::vector<MaterialDesc> ParseMaterialDescs(std::string_view text, const std::string& label,
                                             DataErrors& errors, const MaterialRules& rules = {});

}  // namespace tether

#pragma once
// Project-wide settings from assets/project.json: the 32 layer names, the tags, physics settings and
// the folders of other JSON data that the validator leaves alone.
//
//   { "layers": ["Default", "", "Ignore Raycast", "", "", "UI", "", "", "Handle"],
//     "tags": ["Finish", "Shape"],
//     "physics": { "queriesHitTriggers": true, "gravity": [0, -9.81, 0], "fixedStep": 0.0166667,
//                  "queryOnlyLayers": ["Plane"] },
//     "skipFolders": ["solutions"] }
//
// Layer n is "layers"[n] (a shorter list leaves the rest unnamed); layer 2 is always "Ignore Raycast".
// "Untagged" is every object's tag unless the file says otherwise and needs no listing.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/DataErrors.h"

namespace tether {

struct ProjectPhysics {
    bool queriesHitTriggers = true;  // whether ray, sphere and line casts see trigger volumes
    Vec3 gravity{0, -9.81f, 0};
    float fixedStep = 1.0f / 60.0f;  // seconds
    // Layers whose static colliders are seen by casts but touch nothing (a drag plane over the board).
    std::vector<std::string> queryOnlyLayers;
    // Layers whose bodies touch only colliders without a rigid body (debris).
    std::vector<std::string> debrisLayers;
};

struct ProjectSettings {
    static constexpr int kLayerCount = 32;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr std::string_view kIgnoreRaycastName = "Ignore Raycast";
    static constexpr std::string_view kUntagged = "Untagged";

    std::array<std::string, kLayerCount> layers{"Default", "", std::string(kIgnoreRaycastName)};
    std::vector<std::string> tags;
    ProjectPhysics physics;
    std::vector<std::string>
        skipFolders;  // relative to assets/ (nested ones too: "levels/plans"); not scenes or templates

    // The layer of that name, or -1.
    int FindLayer(std::string_view name) const;
    // "Untagged" or one of `tags`.
    bool HasTag(std::string_view tag) const;
};

// Reads <assetsDir>/project.json (errors name "assets/project.json"). Parts that are missing or wrong
// keep their defaults; every problem is added to `errors`.
ProjectSettings LoadProjectSettings(const std::string& assetsDir, DataErrors& errors);
ProjectSettings ParseProjectSettings(std::string_view text, const std::string& label, DataErrors& errors);

}  // namespace tether

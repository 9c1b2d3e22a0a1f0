/*
 * Translates between layer names and indices, builds masks from names, and checks the settings for
 * bad values. The ignore-raycast layer keeps its fixed name whatever layerNames holds. The lookups
 * stay in bounds even for a list that Check would reject.
 */
#include "platform/physics/PhysicsSettings.h"

#include <cmath>

#include "platform/core/Log.h"

namespace tether {

int PhysicsSettings::NameToLayer(std::string_view name) const {
    // Unnamed layers are empty strings, so an empty name would otherwise match the first of them.
    if (name.empty()) return -1;
    if (name == kIgnoreRaycastName) return kIgnoreRaycastLayer;
    const int n = std::min<int>(int(layerNames.size()), kLayerCount);
    for (int i = 0; i < n; ++i)
        if (layerNames[i] == name) return i;
    return -1;
}

std::string_view PhysicsSettings::LayerToName(int layer) const {
    // Comes before the range check, so this layer has its name even when layerNames is too short
    // to reach it.
    if (layer == kIgnoreRaycastLayer) return kIgnoreRaycastName;
    if (layer < 0 || layer >= kLayerCount || layer >= int(layerNames.size())) return {};
    return layerNames[layer];
}

namespace {

template <class Names>
LayerMask MaskOf(const PhysicsSettings& settings, const Names& names) {
    LayerMask mask;
    for (std::string_view name : names) {
        const int layer = settings.NameToLayer(name);
        // An unknown name is logged and skipped while the others still count; if none is known the
        // mask is 0, which casts treat as no hit.
        if (layer < 0) {
            Log::Write("GetMask: no layer is named '" + std::string(name) + "'");
            continue;
        }
        // Layers 0 and 2 give 1 | 4 = 5; repeating a name changes nothing.
        mask.value |= 1u << layer;
    }
    return mask;
}

}  // namespace

LayerMask PhysicsSettings::GetMask(std::initializer_list<std::string_view> names) const {
    return MaskOf(*this, names);
}

LayerMask PhysicsSettings::GetMask(const std::vector<std::string>& names) const { return MaskOf(*this, names); }

// Returns the first problem found, or an empty string when there is none.
std::string PhysicsSettings::Check() const {
    if (layerNames.size() > size_t(kLayerCount))
        return "layerNames: " + std::to_string(layerNames.size()) + " names, at most " + std::to_string(kLayerCount);
    if (layerNames.size() > size_t(kIgnoreRaycastLayer) && !layerNames[kIgnoreRaycastLayer].empty() &&
        layerNames[kIgnoreRaycastLayer] != kIgnoreRaycastName)
        return "layerNames: layer 2 is the ignore-raycast layer and must be named \"Ignore Raycast\", not \"" +
               layerNames[kIgnoreRaycastLayer] + "\"";
    for (size_t i = 0; i < layerNames.size(); ++i) {
        if (layerNames[i].empty()) continue;
        if (i != size_t(kIgnoreRaycastLayer) && layerNames[i] == kIgnoreRaycastName)
            return "layerNames: \"Ignore Raycast\" is layer 2, not layer " + std::to_string(i);
        // NameToLayer returns the lowest match, so a repeated name could never reach the later
        // layer.
        for (size_t j = 0; j < i; ++j)
            if (layerNames[j] == layerNames[i])
                return "layerNames: \"" + layerNames[i] + "\" names layers " + std::to_string(j) + " and " +
                       std::to_string(i);
    }
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z))
        return "gravity: must be finite";
    // The negated comparison also rejects NaN.
    if (!(fixedTimeStep > 0) || !std::isfinite(fixedTimeStep)) return "fixedTimeStep: must be positive";
    return {};
}

}  // namespace tether

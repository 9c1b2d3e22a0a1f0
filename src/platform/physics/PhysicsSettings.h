#pragma once
// Project-wide physics settings: layer names, whether queries see trigger volumes, gravity and the
// fixed step. A plain record with defaults; the data module fills it from the project settings file
// (its fields are declared in Describe) and hands it to PhysicsSystem::SetSettings.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

struct PhysicsSettings {
    static constexpr int kLayerCount = 32;
    static constexpr int kIgnoreRaycastLayer = 2;
    static constexpr const char* kIgnoreRaycastName = "Ignore Raycast";
    // Every layer except the ignore-raycast layer: the mask of casts that "hit everything".
    static constexpr LayerMask kDefaultRaycastLayers = LayerMask(~(1u << kIgnoreRaycastLayer));

    // Index = layer. Missing or empty entries are unnamed layers. Layer 2 is always "Ignore Raycast".
    std::vector<std::string> layerNames{"Default", "", kIgnoreRaycastName};
    // Whether casts report trigger volumes, unless a query overrides it.
    bool queriesHitTriggers = true;
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    // The step the project asks for. The World owns the fixed-step clock; whoever builds the World
    // applies this value to it. The physics system steps by whatever step the World passes.
    float fixedTimeStep = 1.0f / 60.0f;
    // Static colliders (no rigid body) on these layers are seen by casts but take part in no contact
    // and no trigger entry. Read when a collider is placed in the physics world.
    LayerMask queryOnlyLayers;
    // Bodies on these layers touch only colliders that have no rigid body (the board, walls): debris
    // such as a broken chain's loose links falls and rests on the board but never pushes the level's
    // pieces. Read when a body is placed in the physics world.
    LayerMask debrisLayers;

    static void Describe(StructBuilder<PhysicsSettings>& b) {
        b.Field<&PhysicsSettings::layerNames>("layerNames");
        b.Field<&PhysicsSettings::queriesHitTriggers>("queriesHitTriggers");
        b.Field<&PhysicsSettings::gravity>("gravity");
        b.Field<&PhysicsSettings::fixedTimeStep>("fixedTimeStep");
        b.Field<&PhysicsSettings::queryOnlyLayers>("queryOnlyLayers");
        b.Field<&PhysicsSettings::debrisLayers>("debrisLayers");
    }

    // Layer index of a name, or -1 when no layer has it.
    int NameToLayer(std::string_view name) const;
    // Name of a layer; empty for unnamed or out-of-range layers.
    std::string_view LayerToName(int layer) const;
    // Mask of the named layers. Unknown names are left out and logged.
    LayerMask GetMask(std::initializer_list<std::string_view> names) const;
    LayerMask GetMask(const std::vector<std::string>& names) const;
    template <class... Names>
    LayerMask GetMask(Names... names) const {
        return GetMask({std::string_view(names)...});
    }
    // Empty when the settings are usable; otherwise what is wrong, naming the field
    // ("layerNames: 33 names, at most 32", "fixedTimeStep: must be positive", ...).
    std::string Check() const;
};

}  // namespace tether

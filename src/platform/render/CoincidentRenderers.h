#pragma once
// Mesh renderers of one object tree that sit at one place: the same world position, rotation and scale.
// Two such meshes fight over the same pixels and which one shows changes from run to run, so level
// data must never hold them (the asset validator reports them).
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace tether {

struct CoincidentPair {
    std::string firstPath;   // object paths from the tree's root, its own name first ("Level/Slots/A")
    std::string secondPath;  // the later one in depth-first order
    Vec3 position{0.0f};     // world position of both
};

// Every pair, in depth-first order of the later renderer; inactive objects count too (they show once
// activated). Positions, rotations and scales match within a thousandth.
std::vector<CoincidentPair> FindCoincidentRenderers(const GameObject& root);

}  // namespace tether

#pragma once
// The game's access to the save store through its world. A world without a store (a bare test world)
// reads defaults and drops writes, with one log line per write.
#include <string_view>

#include "platform/core/World.h"

namespace tether::game {

int StoreGetInt(World& world, std::string_view key, int defaultValue);
void StoreSetInt(World& world, std::string_view key, int value);

}  // namespace tether::game

#pragma once
#include "platform/core/TypeInfo.h"

namespace tether::game {

// Every game component type, by the names level and scene files use.
void RegisterGameTypes(TypeRegistry& registry);

}  // namespace tether::game

#pragma once
// Registers the audio module's component types for data files.
#include "platform/core/TypeInfo.h"

namespace tether {

void RegisterAudioTypes(TypeRegistry& registry);

}  // namespace tether

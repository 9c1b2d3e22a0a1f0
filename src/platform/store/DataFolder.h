#pragma once
// The data folder: where the save store, the analytics journal and screenshots live.
#include <string>
#include <string_view>

#include "platform/store/Result.h"

namespace tether {

// `given` (the --data-dir option) when not empty, used as it is; otherwise the per-user folder that the
// platform layer gives for this game, made if missing (on Linux $XDG_DATA_HOME/tether/tether/, by default
// ~/.local/share/tether/tether/). Fails only when there is no per-user folder (no HOME, say): the caller
// then runs without files, the save store in memory.
Result<std::string> ResolveDataFolder(std::string_view given);

}  // namespace tether

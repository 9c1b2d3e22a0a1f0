#include "platform/store/DataFolder.h"

#include <SDL.h>

namespace tether {

Result<std::string> ResolveDataFolder(std::string_view given) {
    if (!given.empty()) return std::string(given);
    // Needs no SDL_Init: it only reads the environment and makes the folder.
    char* pref = SDL_GetPrefPath("tether", "tether");
    if (!pref) return Error{std::string("no per-user data folder: ") + SDL_GetError()};
    std::string folder = pref;
    SDL_free(pref);
    return folder;
}

}  // namespace tether

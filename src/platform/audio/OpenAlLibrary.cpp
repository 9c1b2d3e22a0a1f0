/*
 * Fills a table of OpenAL function pointers, from linked symbols under Emscripten and through
 * SDL's loader elsewhere. A loaded table is accepted only if every name in the list is found.
 * Results, failures included, stay in a static map keyed by file name, so a returned table remains
 * valid for the rest of the run.
 */
#include "platform/audio/OpenAlLibrary.h"

#include <SDL.h>

#include <map>
#include <memory>

namespace tether {

namespace {
#if defined(__EMSCRIPTEN__)
OpenAl Linked() {
    OpenAl al;
#define TETHER_OPENAL_LINKED(name) al.name = &::name;
    TETHER_OPENAL_FUNCTIONS(TETHER_OPENAL_LINKED)
#undef TETHER_OPENAL_LINKED
    return al;
}
#else
struct Loaded {
    std::unique_ptr<OpenAl> entryPoints;  // null when the library could not be used
    std::string error;
};

Loaded Load(const std::string& file) {
    Loaded out;
    // Never unloaded: the library keeps threads and exit handlers of its own.
    void* handle = SDL_LoadObject(file.c_str());
    if (!handle) {
        out.error = "the sound library " + file + " could not be loaded (" + SDL_GetError() + ")";
        return out;
    }
    auto al = std::make_unique<OpenAl>();
    const char* missing = nullptr;
// Expanded once per listed name; only the first missing one is kept for the error, and the lookups
// after it still run.
#define TETHER_OPENAL_LOAD(name)                                                     \
    al->name = reinterpret_cast<decltype(&::name)>(SDL_LoadFunction(handle, #name)); \
    if (!al->name && !missing) missing = #name;
    TETHER_OPENAL_FUNCTIONS(TETHER_OPENAL_LOAD)
#undef TETHER_OPENAL_LOAD
    if (missing) {
        SDL_UnloadObject(handle);  // nothing of it was called
        out.error = "the sound library " + file + " has no " + missing;
        return out;
    }
    out.entryPoints = std::move(al);
    return out;
}
#endif
}  // namespace

const OpenAl* LoadOpenAl(const std::string& library, std::string* error) {
#if defined(__EMSCRIPTEN__)
    (void)library;
    (void)error;
    static const OpenAl linked = Linked();
    return &linked;
#else
    // An empty name and the default file's own name reach the same map entry.
    const std::string file = library.empty() ? "libopenal.so.1" : library;
    static std::map<std::string, Loaded> loaded;  // each file tried once, whatever came of it
    auto it = loaded.find(file);
    if (it == loaded.end()) it = loaded.emplace(file, Load(file)).first;
    // Written only on failure; a repeat call for a failed file gives the stored reason again
    // without another load.
    if (!it->second.entryPoints && error) *error = it->second.error;
    return it->second.entryPoints.get();
#endif
}

}  // namespace tether

#pragma once
// OpenAL's entry points, loaded with the library when the first device opens instead of when the
// program starts. The library and what it pulls in (the sound system's own libraries) cost about
// 10 ms of a cold start before main, for a device that a window opens only after its first frame; and
// a machine without it runs silent instead of not starting. The browser build links its OpenAL and
// takes the entry points as they are.
//
// Threads: the main thread only, like the rest of the audio module.
#include <AL/al.h>
#include <AL/alc.h>

#include <string>

namespace tether {

// clang-format off
#define TETHER_OPENAL_FUNCTIONS(X) \
    X(alcOpenDevice) \
    X(alcCloseDevice) \
    X(alcCreateContext) \
    X(alcDestroyContext) \
    X(alcMakeContextCurrent) \
    X(alcGetIntegerv) \
    X(alcGetProcAddress) \
    X(alcIsExtensionPresent) \
    X(alGetError) \
    X(alListenerf) \
    X(alGenSources) \
    X(alDeleteSources) \
    X(alSourcei) \
    X(alSourcef) \
    X(alSource3f) \
    X(alGetSourcei) \
    X(alSourcePlay) \
    X(alSourcePause) \
    X(alSourceStop) \
    X(alGenBuffers) \
    X(alDeleteBuffers) \
    X(alBufferData)
// clang-format on

struct OpenAl {
#define TETHER_OPENAL_MEMBER(name) decltype(&::name) name = nullptr;
    TETHER_OPENAL_FUNCTIONS(TETHER_OPENAL_MEMBER)
#undef TETHER_OPENAL_MEMBER
};

// The library's entry points, loading it (once: it stays loaded) on the first call; null when it
// cannot be loaded or lacks an entry point, with the reason in `error`. `library`: the file to load;
// empty for the system's own.
const OpenAl* LoadOpenAl(const std::string& library, std::string* error);

}  // namespace tether

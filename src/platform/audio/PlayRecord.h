#pragma once
// One entry of the audio system's recording: a play asked of a source, whether or not anything was
// heard (silent output, sound switched off).
#include <cstdint>
#include <string>

namespace tether {

struct PlayRecord {
    std::string sourceName;  // name of the scene object carrying the source
    std::string clipName;
    float pitch = 1;       // the source's pitch at the call
    float volume = 1;      // the gain the sound was started with (source volume x one-shot scale)
    bool oneShot = false;  // PlayOneShot (on top) rather than Play (from the start)
    uint64_t frame = 0;    // frames the world had completed at the call
    double time = 0;       // the world's game time at the call
};

}  // namespace tether

#pragma once
// What an AudioDevice hands its voices to: something that mixes them into an output. The device keeps
// the voice table, the clips and the clamping of parameters; a mixer only sounds what it is told.
//
// Two kinds: the engine's own (SoftwareMixer: in memory, or feeding the sound card through SDL), and,
// in the browser build, the browser's own audio graph (BrowserMixer), which mixes off the page's main
// thread where a mixer in the game's code could not.
//
// Ownership: a mixer never owns a clip. Play is given the clip's owner so a mixer that copies samples
// (the browser's) can tell when a copy is no longer needed; the device keeps the clip alive for as long
// as the voice may sound it (until the voice's next Play, Stop... or DestroyVoice returns).
//
// Threads: every call from the main thread. A mixer that mixes on a thread of its own guards itself.
#include <memory>
#include <span>
#include <string>

#include "platform/audio/AudioClip.h"

namespace tether {

using VoiceId = int32_t;
constexpr VoiceId kNoVoice = -1;

struct VoiceParams {
    float pitch = 1;  // playback speed and pitch factor; clamped to 0..kMaxPitch when mixed
    float gain = 1;   // 0..1
    bool loop = false;
};

class VoiceMixer {
  public:
    virtual ~VoiceMixer() = default;

    // Frames a second of the output (the card's own rate, which may change when it opens again).
    virtual int sampleRate() const = 0;

    // Makes room for voice `id` (ids are small and reused). False when no more can be had.
    virtual bool AddVoice(VoiceId id) = 0;
    // Silences the voice and forgets it; its clip may go once this returns.
    virtual void RemoveVoice(VoiceId id) = 0;
    // Starts `clip` from its beginning on `id`, replacing what it played (whose clip may go once this
    // returns). `params` are already clamped.
    virtual void Play(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) = 0;
    virtual void Stop(VoiceId id) = 0;
    virtual void SetParams(VoiceId id, const VoiceParams& params) = 0;
    // Sounding, or standing part-way while the mixer is stopped.
    virtual bool IsPlaying(VoiceId id) const = 0;
    // Seconds into the clip; 0 once stopped or finished.
    virtual double Position(VoiceId id) const = 0;
    virtual bool AnyPlaying() const = 0;
    virtual void SetMasterGain(float gain) = 0;
    // Whether the output runs: stopped, nothing is mixed or heard and every voice stands where it is.
    // False (and why in `error`) when the output cannot run again (the sound card gone while it was
    // stopped); the mixer then keeps its voices in memory, as a silent clock.
    virtual bool SetRunning(bool running, std::string* error) = 0;
    // Mixes out.size() / 2 interleaved stereo frames into `out` when the mix lives in memory; zeros
    // otherwise.
    virtual void Render(std::span<float> out) = 0;
    // Moves every playing voice on by `seconds` without producing any sound (a silent clock).
    virtual void Advance(double seconds) = 0;
};

}  // namespace tether

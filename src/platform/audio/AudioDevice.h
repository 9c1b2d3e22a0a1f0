#pragma once
// The audio output: an OpenAL context and the voices mixed into it.
//
// Three outputs:
//   Device    the default output device (or a named one). When none opens, or the OpenAL library
//             cannot be loaded, the device falls back to Silent with one log line.
//   Loopback  mixes into memory through the loopback extension; nothing is heard and the mix only
//             moves on when Render is called. For tests that measure what would be heard.
//   Silent    no OpenAL at all (headless runs, or the fallback). Voices still play on a virtual
//             clock that AdvanceSilent moves on, so a voice's playing state and position behave as
//             they would with a device.
// Every call works in every output; what differs is only whether anything is mixed.
//
// A voice plays one clip at a time from its start. Voices are made and destroyed by their user (the
// audio system, for sources and one-shots); a VoiceId stays valid until DestroyVoice.
//
// Ownership: the device owns its voices and the OpenAL copies of clip samples. A voice keeps a shared
// reference to the clip it was last given until it is given another or destroyed, so a clip never
// goes away under a voice. Destroying the device destroys all voices and their OpenAL state.
//
// Threads: all calls on the main thread. (OpenAL's own mixer thread is the library's business.)
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tether {

struct OpenAl;

enum class AudioOutput { Device, Loopback, Silent };

struct AudioDeviceSettings {
    AudioOutput output = AudioOutput::Device;
    // Device output: the device to open; empty for the default one.
    std::string deviceName;
    // Loopback output: mix rate in frames per second (the mix is stereo float).
    int loopbackSampleRate = 44100;
    // Device and loopback outputs: the OpenAL library file to load; empty for the system's own.
    std::string library;
};

using VoiceId = int32_t;
constexpr VoiceId kNoVoice = -1;

struct VoiceParams {
    float pitch = 1;  // playback speed and pitch factor; clamped to 0..kMaxPitch when mixed
    float gain = 1;   // 0..1
    bool loop = false;
};

class AudioDevice {
  public:
    static constexpr float kMaxPitch = 16;

    // Never fails: an output that cannot be opened gives a Silent device and one log line.
    static std::unique_ptr<AudioDevice> Open(const AudioDeviceSettings& settings = {});
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // The output in use (Silent after a fallback).
    AudioOutput output() const { return output_; }
    bool silent() const { return output_ == AudioOutput::Silent; }
    // Loopback: the mix rate. Others: the rate the silent clock assumes for Render.
    int sampleRate() const { return sampleRate_; }

    // ---- voices ----
    // kNoVoice when OpenAL will not give another source (logged).
    VoiceId CreateVoice();
    // Stops the voice and releases its clip. Unknown ids are ignored.
    void DestroyVoice(VoiceId voice);
    size_t voiceCount() const { return voices_.size() - freeVoices_.size(); }

    // Plays `clip` from its start on `voice`, replacing whatever the voice was playing.
    void Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
    void Stop(VoiceId voice);
    // These act on the sound playing now and on the voice's next Play unless it passes its own.
    void SetPitch(VoiceId voice, float pitch);
    void SetGain(VoiceId voice, float gain);
    void SetLoop(VoiceId voice, bool loop);
    bool IsPlaying(VoiceId voice) const;
    // Seconds into the clip; 0 once stopped or finished.
    double PlaybackPosition(VoiceId voice) const;
    // The clip the voice was last given (playing or not); null if none.
    const AudioClip* CurrentClip(VoiceId voice) const;

    // Scales everything heard; 0 mutes. Voices play on regardless.
    void SetMasterGain(float gain);
    float masterGain() const { return masterGain_; }

    // ---- pausing (the app in the background) ----
    // Paused, a device stops mixing and the silent clock stands still; voices keep their positions and
    // go on from there on resume. Loopback output is mixed only when asked, so it needs nothing.
    void SetPaused(bool paused);
    bool paused() const { return paused_; }
    // ---- resting (nothing sounds) ----
    // A resting device stops its mixer as a paused one does, so that silence costs nothing (a
    // browser's audio context is suspended); the next Play wakes it first. Only the Device output
    // rests; Loopback and Silent ignore it.
    void SetResting(bool resting);
    bool resting() const { return resting_; }
    // Whether the mixer runs now: not paused, not resting (always false for Loopback and Silent).
    bool mixing() const { return output_ == AudioOutput::Device && al_ && !mixerStopped_; }
    // Whether any voice is playing (sounding or paused part-way).
    bool AnyPlaying() const;

    // ---- moving the mix on ----
    // Loopback: mixes out.size() / 2 stereo frames into `out` (interleaved float). Silent: writes
    // zeros and advances the virtual clock by that many frames at sampleRate(). Device: writes zeros.
    void Render(std::span<float> out);
    // Silent: moves every playing voice on by `seconds` of real time. Other outputs: nothing (their
    // mixer keeps its own time).
    void AdvanceSilent(double seconds);

  private:
    struct Voice {
        bool inUse = false;
        uint32_t source = 0;  // OpenAL source name; 0 when silent
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
        // Silent output's virtual playhead.
        bool playing = false;
        double position = 0;
    };
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t name = 0;
    };

    AudioDevice() = default;
    bool OpenDevice(const AudioDeviceSettings& settings);
    bool OpenLoopback(const AudioDeviceSettings& settings);
    void FallBackToSilence(const std::string& why);
    void MakeCurrent() const;
    Voice* Get(VoiceId voice);
    const Voice* Get(VoiceId voice) const;
    uint32_t BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void CollectBuffers();
    void ApplyParams(const Voice& v);
    void CheckError(const char* what) const;
    // Stops or restarts the mixer to match paused_ and resting_.
    void ApplyMixerState();

    AudioOutput output_ = AudioOutput::Silent;
    int sampleRate_ = 44100;
    float masterGain_ = 1;
    bool paused_ = false;
    bool resting_ = false;
    bool mixerStopped_ = false;
    const OpenAl& Al() const { return *api_; }

    const OpenAl* api_ = nullptr;  // the library's entry points; null when silent from the start
    struct AlState;                // OpenAL device and context; null when silent
    std::unique_ptr<AlState> al_;
    std::vector<Voice> voices_;
    std::vector<VoiceId> freeVoices_;
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace tether

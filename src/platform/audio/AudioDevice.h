#pragma once
// The audio output: the voices a game plays and the mixer they are mixed by.
//
// Three outputs:
//   Device    the default output device (or a named one): the engine's own mixer feeding the sound
//             card through SDL's audio output (in the browser build, the browser's audio graph). When
//             none opens, the device falls back to Silent with one log line.
//   Loopback  the same mixer, in memory: nothing is heard and the mix only moves on when Render is
//             called. For tests that measure what would be heard.
//   Silent    no output at all (headless runs, or the fallback). Voices still play on a virtual
//             clock that AdvanceSilent moves on, so a voice's playing state and position behave as
//             they would with a device.
// Every call works in every output; what differs is only whether anything is mixed.
//
// A voice plays one clip at a time from its start. Voices are made and destroyed by their user (the
// audio system, for sources and one-shots); a VoiceId stays valid until DestroyVoice.
//
// Ownership: the device owns its voices and its mixer. A voice keeps a shared reference to the clip it
// was last given until it is given another or destroyed, so a clip never goes away under a voice (the
// mixer reads the clip's own samples). Destroying the device stops the output, then the voices.
//
// Threads: all calls on the main thread. (The sound card's mixing thread is the mixer's business.)
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/VoiceMixer.h"

namespace tether {

enum class AudioOutput { Device, Loopback, Silent };

struct AudioDeviceSettings {
    AudioOutput output = AudioOutput::Device;
    // Device output: the device to open (as SDL names it); empty for the default one.
    std::string deviceName;
    // Loopback output: mix rate in frames per second (the mix is stereo float).
    int loopbackSampleRate = 44100;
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
    int sampleRate() const { return mixer_->sampleRate(); }

    // ---- voices ----
    // kNoVoice when the output will not give another voice (logged).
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
    bool mixing() const { return output_ == AudioOutput::Device && !mixerStopped_; }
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
        std::shared_ptr<const AudioClip> clip;
        VoiceParams params;
    };

    AudioDevice() = default;
    void FallBackToSilence(const std::string& why);
    Voice* Get(VoiceId voice);
    const Voice* Get(VoiceId voice) const;
    // Stops or restarts the mixer to match paused_ and resting_.
    void ApplyMixerState();

    AudioOutput output_ = AudioOutput::Silent;
    float masterGain_ = 1;
    bool paused_ = false;
    bool resting_ = false;
    bool mixerStopped_ = false;
    std::vector<Voice> voices_;
    std::vector<VoiceId> freeVoices_;
    std::unique_ptr<VoiceMixer> mixer_;  // never null once opened; gone first when the device goes
};

}  // namespace tether

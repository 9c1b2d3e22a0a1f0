#pragma once
// The engine's own mixer: sums the voices' 16-bit clips into stereo float, each resampled (linear) to
// the output's rate at its pitch, scaled by its gain and then the master gain. Gain changes ramp over
// a few milliseconds so that turning a sound down or muting never clicks.
//
// Two outputs: in memory (the mix moves on only when Render or Advance is called: tests measure what
// would be heard, and a run without sound keeps its clock this way), or the sound card through SDL's
// audio output, whose thread pulls the mix as it plays.
//
// A handful of short sounds is all a puzzle game plays at once, so this is small on purpose: a voice is
// a read position into its clip's samples, nothing is copied, and the whole mixer costs a few hundred
// bytes a voice. (A general-purpose audio library sets aside its full complement of voices, each with
// filter and panning state for positional sound, whether or not anything plays.)
//
// Threads: the public calls come from the main thread; the sound card's thread mixes. One mutex guards
// the voices; the mixing thread holds it for one buffer's mix (tens of microseconds) and never
// allocates or frees while it does.
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/VoiceMixer.h"

namespace tether {

class SoftwareMixer final : public VoiceMixer {
  public:
    // Gain changes reach their new value over this many output frames (1.5 ms at 44.1 kHz).
    static constexpr int kGainRampFrames = 64;

    // A mix in memory at `sampleRate` frames a second.
    explicit SoftwareMixer(int sampleRate);
    // The sound card through SDL (`deviceName` empty: the default output). Null when none opens, with
    // the reason in `error`.
    static std::unique_ptr<SoftwareMixer> OnSoundCard(const std::string& deviceName, std::string* error);
    ~SoftwareMixer() override;
    SoftwareMixer(const SoftwareMixer&) = delete;
    SoftwareMixer& operator=(const SoftwareMixer&) = delete;

    int sampleRate() const override { return sampleRate_; }
    // Whether the mix goes to the sound card (open now, or closed while stopped).
    bool onSoundCard() const { return onCard_; }
    // Whether the card is open now: a stopped card is closed, so that its thread sleeps.
    bool cardOpen() const { return card_ != 0; }

    bool AddVoice(VoiceId id) override;
    void RemoveVoice(VoiceId id) override;
    void Play(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) override;
    void Stop(VoiceId id) override;
    void SetParams(VoiceId id, const VoiceParams& params) override;
    bool IsPlaying(VoiceId id) const override;
    double Position(VoiceId id) const override;
    bool AnyPlaying() const override;
    void SetMasterGain(float gain) override;
    bool SetRunning(bool running, std::string* error) override;
    void Render(std::span<float> out) override;
    void Advance(double seconds) override;

  private:
    struct Voice {
        const int16_t* samples = nullptr;  // the clip's own samples; the device keeps the clip alive
        size_t frames = 0;
        int channels = 1;
        double clipRate = 0;
        double position = 0;  // in clip frames
        VoiceParams params;
        float heardGain = 0;  // where the gain ramp has got to
        bool playing = false;
        bool inUse = false;
    };

    Voice* Get(VoiceId id);
    const Voice* Get(VoiceId id) const;
    bool AnyPlayingLocked() const;
    // Adds `frames` stereo frames of the mix to `out`. Called with the mutex held.
    void MixInto(float* out, size_t frames);
    static void MixVoice(Voice& v, double outRate, float* out, size_t frames);
    // A position at or past the clip's end: wrapped for a loop; otherwise the voice is over (0).
    static double PastTheEnd(Voice& v, double position);
    static void FeedCard(void* self, uint8_t* stream, int bytes);
    bool OpenCard(std::string* error);

    int sampleRate_;
    bool onCard_ = false;
    std::string cardName_;
    uint32_t card_ = 0;  // SDL's audio device; 0 in memory or while stopped
    mutable std::mutex mutex_;
    std::vector<Voice> voices_;
    float masterGain_ = 1;
    float heardMasterGain_ = 1;
};

}  // namespace tether

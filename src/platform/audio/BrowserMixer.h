#pragma once
// The browser build's voices: one source of the browser's OpenAL (over its Web Audio graph) per voice,
// each clip copied once into a buffer of its own. The browser mixes every source off the page's main
// thread, so a busy frame never starves the sound, as a mixer in the game's code pulled from a script
// node would. Browser build only.
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/VoiceMixer.h"

namespace tether {

class BrowserMixer final : public VoiceMixer {
  public:
    // Null when the page has no audio output, with the reason in `error`.
    static std::unique_ptr<BrowserMixer> Open(const std::string& deviceName, std::string* error);
    ~BrowserMixer() override;
    BrowserMixer(const BrowserMixer&) = delete;
    BrowserMixer& operator=(const BrowserMixer&) = delete;

    int sampleRate() const override { return sampleRate_; }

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
    void Advance(double) override {}

  private:
    struct Buffer {
        std::weak_ptr<const AudioClip> clip;
        uint32_t name = 0;
    };
    BrowserMixer() = default;
    uint32_t BufferFor(const std::shared_ptr<const AudioClip>& clip);
    void CollectBuffers();
    int SourceState(VoiceId id) const;

    struct Device;
    Device* device_ = nullptr;
    int sampleRate_ = 44100;
    bool running_ = true;
    std::vector<uint32_t> sources_;  // by voice id; 0 for none
    std::vector<double> clipRates_;  // by voice id: the rate of the clip it plays
    std::unordered_map<const AudioClip*, Buffer> buffers_;
};

}  // namespace tether

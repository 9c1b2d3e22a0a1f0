#pragma once
// A sound clip: 16-bit PCM samples in memory, mono or stereo, with a name by which data files refer
// to it (the file stem for clips loaded from disk).
//
// Ownership: clips are shared assets, held by std::shared_ptr (the clip library, AudioSource fields,
// and a voice while it plays). A clip is immutable once made, so sharing it is safe. The audio
// device uploads a clip's samples the first time it plays it and frees its copy once the last owner
// lets go of the clip.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tether {

class AudioClip;

// Outcome of loading a clip from a file: exactly one of `clip` and `error` is set. `error` names the
// file: "assets/sounds/x.wav: not a WAV file (...)".
struct AudioClipLoadResult {
    std::shared_ptr<AudioClip> clip;
    std::string error;
    explicit operator bool() const { return clip != nullptr; }
};

class AudioClip {
  public:
    // The asset kind data files use for references to clips (by name).
    static constexpr const char* kAssetType = "clip";
    static constexpr int kMaxSampleRate = 192000;

    // Loads a WAV file (PCM 8/16/32-bit, float or ADPCM; converted to 16-bit, channels beyond two
    // mixed down to stereo). The clip is named after the file stem. Never throws; errors name the file.
    static AudioClipLoadResult LoadWav(const std::string& path);
    // A clip from samples already in memory (interleaved when stereo). Refuses (null, and a log line
    // naming the clip) a channel count other than 1 or 2, a sample rate outside 1..kMaxSampleRate, or
    // a sample count that is not a whole number of frames.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    // Frames: one sample per channel.
    size_t frameCount() const { return samples_.size() / size_t(channels_); }
    double duration() const { return double(frameCount()) / sampleRate_; }
    std::span<const int16_t> samples() const { return samples_; }
    // Where the clip came from; empty for clips made in memory.
    const std::string& path() const { return path_; }

  private:
    AudioClip() = default;
    std::string name_;
    std::string path_;
    int sampleRate_ = 0;
    int channels_ = 0;
    std::vector<int16_t> samples_;
};

}  // namespace tether

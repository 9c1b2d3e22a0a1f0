/*
 * Builds clips from WAV files or from samples in memory. LoadWav lets SDL decode the file,
 * converts the bytes in a work buffer to 16-bit mono or stereo at the file's own rate, and passes
 * the result to FromSamples, which does the validation and the construction for both routes.
 * Failures on the file route come back as text in the result.
 */
#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>
#include <filesystem>

#include "platform/core/Log.h"

namespace tether {
namespace {

AudioClipLoadResult Fail(const std::string& path, const std::string& reason) {
    AudioClipLoadResult r;
    r.error = path + ": " + reason;
    return r;
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, int sampleRate, int channels,
                                                  std::vector<int16_t> samples) {
    // The tests run in this order for a reason: the frame check divides by the channel count, so a
    // count of 0 has to be caught before it.
    const char* problem = nullptr;
    if (channels != 1 && channels != 2)
        problem = "channel count must be 1 or 2";
    else if (sampleRate < 1 || sampleRate > kMaxSampleRate)
        problem = "sample rate out of range";
    else if (samples.size() % size_t(channels) != 0)
        problem = "sample count is not a whole number of frames";
    if (problem) {
        Log::Write("audio: clip \"" + name + "\": " + problem);
        return nullptr;
    }
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = std::move(name);
    clip->sampleRate_ = sampleRate;
    clip->channels_ = channels;
    clip->samples_ = std::move(samples);
    return clip;
}

AudioClipLoadResult AudioClip::LoadWav(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(path, "file not found");

    SDL_AudioSpec wavFormat{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavFormat, &data, &length))
        return Fail(path, std::string("not a readable WAV file (") + SDL_GetError() + ")");

    // Mono stays mono and stereo stays stereo; a six-channel file becomes 2.
    const int outChannels = wavFormat.channels > 2 ? 2 : wavFormat.channels;
    SDL_AudioCVT cvt{};
    // The rate is the same on both sides, so only the sample format and channel count can change.
    if (SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS,
                          Uint8(outChannels), wavFormat.freq) < 0) {
        SDL_FreeWAV(data);
        return Fail(path, std::string("unsupported sample format (") + SDL_GetError() + ")");
    }
    // SDL converts in place, so the buffer needs room for the largest intermediate size, which is
    // length times len_mult. Widening 1000 bytes of 8-bit mono to 16-bit, for instance, yields
    // 2000 bytes.
    std::vector<Uint8> work(size_t(length) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1));
    if (length > 0) std::memcpy(work.data(), data, length);
    SDL_FreeWAV(data);
    size_t outBytes = length;
    if (cvt.needed) {
        cvt.buf = work.data();
        cvt.len = int(length);
        if (SDL_ConvertAudio(&cvt) < 0)
            return Fail(path, std::string("sample conversion failed (") + SDL_GetError() + ")");
        // The converted size can be smaller or larger than the input, so the frame count below has
        // to come from len_cvt.
        outBytes = size_t(cvt.len_cvt);
    }
    const size_t frameBytes = sizeof(int16_t) * size_t(outChannels);
    // Integer division drops a trailing partial frame: 4003 bytes of stereo at 4 bytes a frame
    // give 1000 frames, and the last 3 bytes are not copied.
    const size_t frames = outBytes / frameBytes;
    if (frames == 0) return Fail(path, "the file holds no samples");

    std::vector<int16_t> samples(frames * size_t(outChannels));
    std::memcpy(samples.data(), work.data(), samples.size() * sizeof(int16_t));
    auto clip = FromSamples(std::filesystem::path(path).stem().string(), wavFormat.freq, outChannels,
                            std::move(samples));
    if (!clip) return Fail(path, "unusable sample layout");
    clip->path_ = path;
    AudioClipLoadResult r;
    r.clip = std::move(clip);
    return r;
}

}  // namespace tether

#pragma once
// Helpers for the audio tests: clips made in memory, WAV files written by hand, and measurements of
// a rendered mix.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/audio/AudioClip.h"

namespace tether::test {

// Every audio test program reaches a "sound card" only through SDL's dummy output, which pulls the mix
// in real time and plays it nowhere: no test may depend on (or make noise on) a real sound card.
inline const bool kDummyDriverSet = [] {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return true;
}();

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

// A sine tone at `amplitude` (0..1 of full scale) for `seconds`.
inline std::vector<int16_t> Sine(double hz, double seconds, double amplitude = 0.5, int rate = kRate) {
    std::vector<int16_t> s(size_t(seconds * rate));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2 * kPi * hz * double(i) / rate)));
    return s;
}

inline std::shared_ptr<AudioClip> SineClip(const std::string& name, double hz, double seconds,
                                           double amplitude = 0.5) {
    return AudioClip::FromSamples(name, kRate, 1, Sine(hz, seconds, amplitude));
}

// One channel (0 left, 1 right) of an interleaved stereo mix.
inline std::vector<float> Channel(std::span<const float> stereo, size_t channel) {
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) out[i] = stereo[2 * i + channel];
    return out;
}
inline std::vector<float> Left(std::span<const float> stereo) { return Channel(stereo, 0); }
inline std::vector<float> Right(std::span<const float> stereo) { return Channel(stereo, 1); }

// Frequency of a steady tone from its rising zero crossings (interpolated between samples).
inline double ZeroCrossingHz(std::span<const float> x, int rate = kRate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return double(crossings - 1) * rate / (last - first);
}

// Amplitude of the `hz` component of x (Goertzel): about A for a sine of amplitude A.
inline double ToneAmplitude(std::span<const float> x, double hz, int rate = kRate) {
    const double w = 2 * kPi * hz / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float v : x) {
        const double s0 = double(v) + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(x.size());
}

inline double Rms(std::span<const float> x) {
    double sum = 0;
    for (float v : x) sum += double(v) * v;
    return x.empty() ? 0 : std::sqrt(sum / double(x.size()));
}

// A canonical PCM WAV file: 44-byte header and the samples.
inline std::vector<uint8_t> WavBytes(int rate, int channels, int bitsPerSample,
                                     std::span<const uint8_t> data) {
    std::vector<uint8_t> b;
    b.reserve(44 + data.size());
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(t[i]));
    };
    const uint32_t blockAlign = uint32_t(channels * bitsPerSample / 8);
    tag("RIFF");
    u32(uint32_t(36 + data.size()));
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate) * blockAlign);
    u16(uint16_t(blockAlign));
    u16(uint16_t(bitsPerSample));
    tag("data");
    u32(uint32_t(data.size()));
    for (uint8_t x : data) b.push_back(x);
    return b;
}

inline std::vector<uint8_t> Wav16(int rate, int channels, std::span<const int16_t> samples) {
    std::vector<uint8_t> data;
    for (int16_t s : samples) {
        data.push_back(uint8_t(uint16_t(s)));
        data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return WavBytes(rate, channels, 16, data);
}

inline void WriteFile(const std::string& path, std::span<const uint8_t> bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace tether::test

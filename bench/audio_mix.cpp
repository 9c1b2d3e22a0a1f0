// The sound's cost: one sound card buffer of the mix (what the card's thread does every 11.6 ms), and
// the first sound after a rest, which opens the card again on the main thread. The card is whatever
// SDL's audio driver gives (SDL_AUDIODRIVER=dummy when unset: no sound server needed); set
// SDL_AUDIODRIVER=pulseaudio to time a real sound server's round trips.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "support/AllocationCounter.h"

namespace {
using namespace tether;

constexpr int kRate = 44100;
constexpr size_t kCardBuffer = 512;

std::shared_ptr<AudioClip> Tone(double hz, double seconds) {
    std::vector<int16_t> s(size_t(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(12000 * std::sin(6.283185307 * hz * double(i) / kRate));
    return AudioClip::FromSamples("tone", kRate, 1, std::move(s));
}

// `voices` looping voices at pitches other than 1 (the resampling path), mixed one card buffer at a
// time; fails if a buffer's mix allocates.
void BM_MixOneCardBuffer(benchmark::State& state) {
    AudioDeviceSettings s;
    s.output = AudioOutput::Loopback;
    auto device = AudioDevice::Open(s);
    const auto clip = Tone(440, 1.0);
    for (int i = 0; i < state.range(0); ++i)
        device->Play(device->CreateVoice(), clip, {0.8f + 0.05f * float(i), 0.5f, true});
    std::vector<float> buffer(2 * kCardBuffer);
    device->Render(buffer);
    const long long before = heap::Allocations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        device->Render(buffer);
        benchmark::DoNotOptimize(buffer.data());
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    if (heap::Allocations() != before) state.SkipWithError("mixing a buffer allocated");
    // The mixing thread's time per buffer over the buffer's own length.
    state.counters["percent_of_a_core"] =
        100 * spent.count() / double(state.iterations()) / (double(kCardBuffer) / kRate);
}
BENCHMARK(BM_MixOneCardBuffer)->Arg(1)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

// A sound after the device has rested: the card is opened again before the sound starts. Fails if
// the device does not come back (the output falls back to silence).
void BM_FirstSoundAfterARest(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", /*overwrite=*/0);
    AudioDeviceSettings s;
    s.output = AudioOutput::Device;
    auto device = AudioDevice::Open(s);
    if (device->output() != AudioOutput::Device) {
        state.SkipWithError("no sound card opened");
        return;
    }
    const auto clip = Tone(880, 0.05);
    const VoiceId v = device->CreateVoice();
    for (auto _ : state) {
        state.PauseTiming();
        device->Stop(v);
        device->SetResting(true);
        state.ResumeTiming();
        device->Play(v, clip, {});
    }
    if (device->output() != AudioOutput::Device) state.SkipWithError("the card did not open again");
}
BENCHMARK(BM_FirstSoundAfterARest)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

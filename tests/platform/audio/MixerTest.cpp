// What the engine's own mixer does to the samples: sides, rates, gain ramps, sums, and a mix that never
// touches the heap. Measured on the loopback output, which is the same mixer the sound card pulls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoftwareMixer.h"
#include "support/AllocationCounter.h"

using namespace tether;
using namespace tether::test;

namespace {

std::unique_ptr<AudioDevice> Loopback(int rate = kRate) {
    AudioDeviceSettings s;
    s.output = AudioOutput::Loopback;
    s.loopbackSampleRate = rate;
    return AudioDevice::Open(s);
}

std::vector<float> Render(AudioDevice& device, size_t frames) {
    std::vector<float> stereo(2 * frames);
    device.Render(stereo);
    return stereo;
}

// A clip holding one value: what is mixed shows every gain applied to it exactly, frame by frame.
std::shared_ptr<AudioClip> Level(const char* name, double level, double seconds = 1.0) {
    return AudioClip::FromSamples(name, kRate, 1,
                                  std::vector<int16_t>(size_t(seconds * kRate), int16_t(level * 32768.0)));
}

TEST(Mixer, StereoClipsKeepTheirSidesAndMonoClipsSoundOnBoth) {
    auto device = Loopback();
    const auto left = Sine(440, 0.5, 0.5), right = Sine(660, 0.5, 0.25);
    std::vector<int16_t> interleaved;
    for (size_t i = 0; i < left.size(); ++i) interleaved.insert(interleaved.end(), {left[i], right[i]});
    const VoiceId v = device->CreateVoice();
    device->Play(v, AudioClip::FromSamples("stereo", kRate, 2, interleaved), {});
    auto mix = Render(*device, size_t(0.2 * kRate));
    EXPECT_NEAR(ToneAmplitude(Left(mix), 440), 0.5, 0.01);
    EXPECT_NEAR(ToneAmplitude(Right(mix), 660), 0.25, 0.01);
    EXPECT_LT(ToneAmplitude(Left(mix), 660), 0.005) << "the right side leaked into the left";
    EXPECT_LT(ToneAmplitude(Right(mix), 440), 0.005) << "the left side leaked into the right";

    device->Play(v, SineClip("mono", 440, 0.5, 0.5), {});
    mix = Render(*device, size_t(0.2 * kRate));
    EXPECT_NEAR(ToneAmplitude(Left(mix), 440), 0.5, 0.01);
    EXPECT_EQ(Left(mix), Right(mix));
}

// A clip made at one rate and mixed at another sounds at its own pitch and lasts its own length.
TEST(Mixer, ClipsAtAnotherRateKeepTheirPitchAndLength) {
    struct Case {
        int clipRate, mixRate;
        float pitch;
    } cases[] = {{22050, 44100, 1}, {48000, 44100, 1}, {44100, 48000, 1}, {22050, 48000, 1.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.clipRate << " Hz clip in a " << c.mixRate << " Hz mix at pitch "
                                        << c.pitch);
        auto device = Loopback(c.mixRate);
        ASSERT_EQ(device->sampleRate(), c.mixRate);
        auto clip = AudioClip::FromSamples("tone", c.clipRate, 1, Sine(500, 0.4, 0.5, c.clipRate));
        const VoiceId v = device->CreateVoice();
        device->Play(v, clip, {c.pitch, 1, false});
        const auto mix = Left(Render(*device, size_t(0.2 * c.mixRate)));
        EXPECT_NEAR(ZeroCrossingHz(mix, c.mixRate), 500.0 * c.pitch, 0.003 * 500 * c.pitch);
        // 0.4 s of clip lasts 0.4 / pitch s: still playing a few milliseconds before, over just after.
        const double length = 0.4 / c.pitch;
        Render(*device, size_t((length - 0.2 - 0.005) * c.mixRate));
        EXPECT_TRUE(device->IsPlaying(v));
        Render(*device, size_t(0.01 * c.mixRate));
        EXPECT_FALSE(device->IsPlaying(v));
    }
}

// Turning a sound down, muting it, or the sound setting going off never jumps: the level moves in a
// straight ramp over kGainRampFrames and then holds. Several voices add up to their plain sum.
TEST(Mixer, GainChangesRampAndVoicesAddUp) {
    constexpr int kRamp = SoftwareMixer::kGainRampFrames;
    struct Case {
        const char* what;
        bool master;
        float from, to;
    } cases[] = {{"voice muted", false, 1, 0},
                 {"voice turned up", false, 0.25f, 1},
                 {"sound setting off", true, 1, 0},
                 {"sound setting half", true, 1, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = Loopback();
        const VoiceId a = device->CreateVoice(), b = device->CreateVoice();
        device->Play(a, Level("a", 0.25), {1, c.master ? 1 : c.from, true});
        device->Play(b, Level("b", 0.125), {1, 1, true});
        if (c.master) device->SetMasterGain(c.from);
        const float bLevel = 0.125f;
        auto expected = [&](float gain) {
            return c.master ? gain * (0.25f + bLevel) : gain * 0.25f + bLevel;
        };
        auto before = Left(Render(*device, 100));
        for (float x : before) ASSERT_NEAR(x, expected(c.from), 1e-5);

        if (c.master)
            device->SetMasterGain(c.to);
        else
            device->SetGain(a, c.to);
        const auto after = Left(Render(*device, 3 * kRamp));
        const float step = std::abs(expected(c.to) - expected(c.from)) / float(kRamp);
        float previous = before.back();
        for (size_t i = 0; i < after.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_LE(std::abs(after[i] - previous), step * 1.01f + 1e-6f) << "a jump: a click";
            previous = after[i];
            if (i >= size_t(kRamp)) {
                ASSERT_NEAR(after[i], expected(c.to), 1e-5) << "the ramp is over";
            }
        }
        EXPECT_NE(after[size_t(kRamp) / 2], after.back()) << "moved over the ramp, not at once";
    }
}

// The sound card's thread mixes this every few milliseconds, and the frame loop starts, changes and
// stops sounds on it: none of that may wait on the heap once the voices exist.
TEST(Mixer, MixingAndPlayingAllocateNothing) {
    auto device = Loopback();
    std::vector<VoiceId> voices;
    std::vector<std::shared_ptr<AudioClip>> clips;
    for (int i = 0; i < 8; ++i) {
        voices.push_back(device->CreateVoice());
        clips.push_back(SineClip("tone", 220.0 + 110 * i, 0.05));
        device->Play(voices.back(), clips.back(), {1.0f + 0.1f * float(i), 0.5f, i % 2 == 0});
    }
    std::vector<float> stereo(2 * 512);
    const long long before = heap::Allocations();
    for (int i = 0; i < 50; ++i) {
        device->Render(stereo);  // the short voices end, the looping ones wrap
        device->SetGain(voices[size_t(i % 8)], 0.1f * float(i % 10));
        device->SetPitch(voices[size_t(i % 8)], 0.5f + 0.1f * float(i % 10));
        if (i % 5 == 0) device->Play(voices[1], clips[size_t(i % 8)], {});
        if (i % 7 == 0) device->Stop(voices[2]);
        device->SetMasterGain(i % 2 ? 1.0f : 0.5f);
    }
    EXPECT_EQ(heap::Allocations() - before, 0);
    EXPECT_TRUE(device->AnyPlaying());
}

}  // namespace

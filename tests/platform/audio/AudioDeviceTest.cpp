/*
 * Checks audio playback on three outputs: a sound device (through SDL's dummy driver), a silent
 * clock, and a loopback whose mix the test pulls itself. What moves time differs: Render for the
 * loopback, AdvanceSilent for the silent clock, and real time on another thread for a device, so
 * tests on a device poll with short sleeps and a limit. The loopback tests judge the rendered
 * samples by frequency, tone amplitude or RMS. SDL_AUDIODRIVER belongs to the whole process; the
 * first test changes it per case and leaves it at dummy.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoftwareMixer.h"
#include "platform/core/Log.h"

using namespace tether;
using namespace tether::test;

namespace {

// With this output sound advances by explicit Render calls, so positions and samples follow from
// the seconds asked for and not from the machine's speed.
std::unique_ptr<AudioDevice> OpenLoopback() {
    AudioDeviceSettings s;
    s.output = AudioOutput::Loopback;
    s.loopbackSampleRate = kRate;
    return AudioDevice::Open(s);
}

// Renders `seconds` of the mix and returns its left channel.
std::vector<float> RenderLeft(AudioDevice& device, double seconds) {
    // The frame count is truncated before it is doubled, so the buffer holds whole left/right
    // pairs. At 48000 Hz, 0.5 s gives 24000 frames and 48000 floats.
    std::vector<float> stereo(2 * size_t(seconds * device.sampleRate()));
    device.Render(stereo);
    return Left(stereo);
}

TEST(AudioDevice, OutputsAndTheirFallbackLogLine) {
    struct Case {
        const char* what;
        AudioOutput asked;
        const char* deviceName;
        AudioOutput expected;
        size_t logLines;
        // Rows that leave out the last two fields run on the dummy driver and, if a line is
        // expected, look for "silent" in it.
        const char* driver = "dummy";  // SDL's audio driver for the case
        const char* logSays = "silent";
    } cases[] = {
        {"default device (dummy driver)", AudioOutput::Device, "", AudioOutput::Device, 0},
        {"loopback", AudioOutput::Loopback, "", AudioOutput::Loopback, 0},
        {"a device that does not exist", AudioOutput::Device, "no such device", AudioOutput::Silent, 1, "dummy",
         "\"no such device\""},
        {"headless", AudioOutput::Silent, "", AudioOutput::Silent, 1},
        {"no sound system", AudioOutput::Device, "", AudioOutput::Silent, 1, "no-such-driver",
         "the sound system could not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before Open, since SDL picks its driver when its audio starts. The 1
        // overwrites the value left by the previous case.
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        // In place before Open so that it catches the line logged while opening, and new for each
        // case so that counts start at zero.
        RecordingLogSink log;
        AudioDeviceSettings s;
        s.output = c.asked;
        s.deviceName = c.deviceName;
        auto device = AudioDevice::Open(s);
        EXPECT_EQ(device->output(), c.expected);
        EXPECT_EQ(log.lines.size(), c.logLines);
        if (c.logLines == 1) {
            EXPECT_NE(log.lines[0].find("silent"), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find(c.logSays), std::string::npos) << log.lines[0];
        }
        // Every call works whatever the output.
        auto clip = SineClip("tone", 440, 0.1);
        VoiceId v = device->CreateVoice();
        ASSERT_NE(v, kNoVoice);
        device->Play(v, clip, {});
        // Nothing has been rendered or advanced by the test yet, so the voice has to count as
        // playing from Play itself.
        EXPECT_TRUE(device->IsPlaying(v));
        device->SetPitch(v, 1.5f);
        device->Stop(v);
        EXPECT_FALSE(device->IsPlaying(v));
        device->DestroyVoice(v);
        EXPECT_EQ(device->voiceCount(), 0u);
        EXPECT_EQ(log.lines.size(), c.logLines) << "no further lines after opening";
    }
    // The last case left a driver name that cannot start; later tests in this process open a real
    // output and need one that can.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// The app in the background: every voice stands where it is and goes on from there on resume, for the
// silent clock and for a device (the dummy driver pulls the mix in real time on its own thread).
TEST(AudioDevice, PausedVoicesStandStillAndResumeWhereTheyWere) {
    for (AudioOutput output : {AudioOutput::Silent, AudioOutput::Device}) {
        SCOPED_TRACE(output == AudioOutput::Silent ? "silent" : "device");
        AudioDeviceSettings s;
        s.output = output;
        auto device = AudioDevice::Open(s);
        ASSERT_EQ(device->output(), output);
        auto clip = SineClip("tone", 440, 2.0);
        // A looping voice cannot run out while a slow machine is still polling.
        VoiceParams looping;
        looping.loop = true;
        const VoiceId v = device->CreateVoice();
        device->Play(v, clip, looping);
        // Returns at the first progress past the given position, or after 200 rounds of 10 ms,
        // about 2 s. Each round serves both outputs: AdvanceSilent moves the silent clock, and the
        // sleep gives the driver's thread time to pull the mix.
        auto waitForMore = [&](double than) {
            for (int i = 0; i < 200 && device->PlaybackPosition(v) <= than; ++i) {
                device->AdvanceSilent(0.01);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return device->PlaybackPosition(v);
        };
        ASSERT_GT(waitForMore(0), 0.0);

        device->SetPaused(true);
        EXPECT_TRUE(device->paused());
        // Read after the pause; read before it, the device's thread could still move the voice and
        // the exact comparison below would fail.
        const double at = device->PlaybackPosition(v);
        // Offers 0.2 s of silent clock and at least as much real time, either of which would show
        // up as movement if the pause did not hold.
        for (int i = 0; i < 20; ++i) {
            device->AdvanceSilent(0.01);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(device->PlaybackPosition(v), at);
        EXPECT_TRUE(device->IsPlaying(v)) << "paused, not stopped";

        device->SetPaused(false);
        EXPECT_GT(waitForMore(at), at);
    }
}

// Nothing to play: a device rests (its mixer stopped, as when paused) until a sound wakes it; the app's
// pause and the rest are separate reasons. Only a real output rests.
TEST(AudioDevice, ARestingDeviceStopsMixingUntilTheNextSound) {
    for (AudioOutput output : {AudioOutput::Silent, AudioOutput::Loopback}) {
        AudioDeviceSettings s;
        s.output = output;
        s.loopbackSampleRate = kRate;
        auto device = AudioDevice::Open(s);
        // The request is ignored here: neither output has a card to stop, and mixing() is false
        // with or without it.
        device->SetResting(true);
        EXPECT_FALSE(device->resting()) << (output == AudioOutput::Silent ? "silent" : "loopback");
        EXPECT_FALSE(device->mixing());
    }
    AudioDeviceSettings s;
    s.output = AudioOutput::Device;
    auto device = AudioDevice::Open(s);
    ASSERT_EQ(device->output(), AudioOutput::Device);
    EXPECT_TRUE(device->mixing());
    const VoiceId v = device->CreateVoice();
    EXPECT_FALSE(device->AnyPlaying());
    device->SetResting(true);
    EXPECT_TRUE(device->resting());
    EXPECT_FALSE(device->mixing());

    VoiceParams looping;
    looping.loop = true;
    // No SetResting(false) comes first: Play alone has to end the rest.
    device->Play(v, SineClip("tone", 440, 1.0), looping);
    EXPECT_FALSE(device->resting()) << "a sound wakes the device";
    EXPECT_TRUE(device->mixing());
    EXPECT_TRUE(device->AnyPlaying());
    for (int i = 0; i < 200 && device->PlaybackPosition(v) <= 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(device->PlaybackPosition(v), 0.0) << "and it is heard";

    // Sets both reasons to stop, then takes back only the rest. The pause must still hold the
    // mixer until SetPaused(false) clears it too.
    device->SetPaused(true);
    device->SetResting(true);
    device->SetResting(false);
    EXPECT_FALSE(device->mixing()) << "still paused";
    device->SetPaused(false);
    EXPECT_TRUE(device->mixing());
    device->Stop(v);
    EXPECT_FALSE(device->AnyPlaying());
}

// A stopped card is closed, not paused, so that its thread sleeps (a paused one still wakes every
// buffer to play silence); it opens again where its voices stood. A card that cannot open again (the
// sound system gone while the game rested) leaves the voices playing on the silent clock, with one line.
TEST(AudioDevice, AStoppedCardIsClosedAndOneThatCannotOpenAgainFallsBackToSilence) {
    auto clip = SineClip("tone", 440, 2.0);
    VoiceParams looping;
    looping.loop = true;
    {
        // Drives the mixer directly, because cardOpen() shows whether the card is closed, which
        // mixing() on the device does not tell apart from a pause.
        std::string error;
        auto mixer = SoftwareMixer::OnSoundCard("", &error);
        ASSERT_TRUE(mixer) << error;
        ASSERT_TRUE(mixer->AddVoice(0));
        mixer->Play(0, clip, looping);
        auto waitPast = [&](double than) {
            for (int i = 0; i < 200 && mixer->Position(0) <= than; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return mixer->Position(0);
        };
        ASSERT_GT(waitPast(0), 0.0);
        ASSERT_TRUE(mixer->SetRunning(false, &error));
        EXPECT_FALSE(mixer->cardOpen());
        const double at = mixer->Position(0);
        // Time enough for a thread that was still mixing to move the position, which stays
        // readable while the card is closed.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(mixer->Position(0), at);
        ASSERT_TRUE(mixer->SetRunning(true, &error)) << error;
        EXPECT_TRUE(mixer->cardOpen());
        EXPECT_GT(waitPast(at), at);
    }
    AudioDeviceSettings s;
    s.output = AudioOutput::Device;
    auto device = AudioDevice::Open(s);
    ASSERT_EQ(device->output(), AudioOutput::Device);
    const VoiceId v = device->CreateVoice();
    device->SetResting(true);
    // SDL counts the starts of each subsystem, so a single quit shuts audio down only when one
    // start is outstanding.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the sound system goes while the device rests
    // Created after the rest and the shutdown, so the one line counted below comes from Play,
    // which tries to open the card again and falls back.
    RecordingLogSink log;
    device->Play(v, clip, looping);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("silent"), std::string::npos) << log.lines[0];
    EXPECT_EQ(device->output(), AudioOutput::Silent);
    EXPECT_FALSE(device->resting());
    EXPECT_TRUE(device->IsPlaying(v));
    // No thread moves the voice any more, so from position 0 this lands on 0.5 s, within the 2 s
    // clip and before any wrap, and the tolerance can be tiny.
    device->AdvanceSilent(0.5);
    EXPECT_NEAR(device->PlaybackPosition(v), 0.5, 1e-9) << "on the silent clock from here";
}

TEST(AudioDevice, PitchScalesTheFrequencyHeard) {
    auto device = OpenLoopback();
    ASSERT_EQ(device->output(), AudioOutput::Loopback);
    auto clip = SineClip("tone", 440, 1.0);
    VoiceId v = device->CreateVoice();
    for (float pitch : {1.0f, 1.1f, 0.5f}) {
        SCOPED_TRACE(pitch);
        // The parameters are pitch, gain and loop. Even at pitch 1.1 the 0.31 s rendered uses
        // about 0.34 s of the 1 s clip, so the tone does not end inside the measurement.
        device->Play(v, clip, {pitch, 1, false});
        RenderLeft(*device, 0.01);  // past any start-up ramp
        const double hz = ZeroCrossingHz(RenderLeft(*device, 0.3));
        // The tolerance is half a percent of the pitch: at 1.1 the tone should be 484 Hz, give or
        // take about 2.4 Hz.
        EXPECT_NEAR(hz / 440.0, pitch, 0.005 * pitch);
    }
    // A pitch change reaches the sound that is already playing.
    device->Play(v, clip, {1, 1, false});
    RenderLeft(*device, 0.05);
    device->SetPitch(v, 1.1f);
    RenderLeft(*device, 0.01);
    EXPECT_NEAR(ZeroCrossingHz(RenderLeft(*device, 0.2)) / 440.0, 1.1, 0.0055);
}

TEST(AudioDevice, PlayingAgainStartsFromTheBeginning) {
    auto device = OpenLoopback();
    // 50 ms of 1000 Hz, then 450 ms of 500 Hz: where the mix is tells which part is playing.
    std::vector<int16_t> s = Sine(1000, 0.05);
    std::vector<int16_t> tail = Sine(500, 0.45);
    s.insert(s.end(), tail.begin(), tail.end());
    auto clip = AudioClip::FromSamples("two_part", kRate, 1, s);
    VoiceId v = device->CreateVoice();
    device->Play(v, clip, {});
    // Goes well past the change of tone at 0.05 s, so the next 30 ms hold 500 Hz alone.
    RenderLeft(*device, 0.2);
    EXPECT_NEAR(device->PlaybackPosition(v), 0.2, 0.01);
    auto before = RenderLeft(*device, 0.03);
    EXPECT_GT(ToneAmplitude(before, 500), 5 * ToneAmplitude(before, 1000));

    device->Play(v, clip, {});
    // Checked before any rendering, so Play itself must have reset the position.
    EXPECT_LT(device->PlaybackPosition(v), 0.01);
    // 40 ms stays within the 50 ms of 1000 Hz. Had the old sound kept playing underneath, its 500
    // Hz would show here.
    auto after = RenderLeft(*device, 0.04);
    EXPECT_GT(ToneAmplitude(after, 1000), 5 * ToneAmplitude(after, 500))
        << "the restart replaced the old sound rather than playing over it";
}

TEST(AudioDevice, FinishedVoiceStopsAndLoopingVoiceGoesOn) {
    for (AudioOutput output : {AudioOutput::Loopback, AudioOutput::Silent}) {
        SCOPED_TRACE(output == AudioOutput::Loopback ? "loopback" : "silent");
        AudioDeviceSettings settings;
        settings.output = output;
        auto device = AudioDevice::Open(settings);
        auto clip = SineClip("short", 440, 0.1);
        VoiceId once = device->CreateVoice();
        VoiceId looped = device->CreateVoice();
        device->Play(once, clip, {2, 1, false});  // double speed: over after 0.05 s
        device->Play(looped, clip, {1, 1, true});
        // Render moves the silent output's voices as well, so the same steps serve both outputs.
        // At double speed the first voice is now 0.08 s into its 0.1 s clip.
        RenderLeft(*device, 0.04);
        EXPECT_TRUE(device->IsPlaying(once));
        RenderLeft(*device, 0.06);
        EXPECT_FALSE(device->IsPlaying(once));
        // A voice that ran out reports position 0, not the clip's end.
        EXPECT_EQ(device->PlaybackPosition(once), 0);
        RenderLeft(*device, 0.25);
        EXPECT_TRUE(device->IsPlaying(looped));
        EXPECT_NEAR(device->PlaybackPosition(looped), 0.05, 0.01);  // 0.35 s into a 0.1 s loop
    }
}

TEST(AudioDevice, MasterGainScalesWhatIsHeardOnly) {
    auto device = OpenLoopback();
    auto clip = SineClip("tone", 440, 1.0, 0.5);
    VoiceId v = device->CreateVoice();
    device->Play(v, clip, {1, 0.5f, true});
    RenderLeft(*device, 0.01);
    // The reference level, taken at voice gain 0.5 with the master gain untouched.
    const double full = Rms(RenderLeft(*device, 0.1));
    EXPECT_GT(full, 0.05);
    device->SetMasterGain(0);
    // Dropped from the measurement, so that samples from around the gain change do not count.
    RenderLeft(*device, 0.02);
    EXPECT_LT(Rms(RenderLeft(*device, 0.1)), 1e-4);
    EXPECT_TRUE(device->IsPlaying(v));
    device->SetMasterGain(1);
    // Half the voice gain used for the reference, with the master back at 1, so the RMS ratio
    // should be 0.25 / 0.5 = 0.5.
    device->SetGain(v, 0.25f);
    RenderLeft(*device, 0.02);
    EXPECT_NEAR(Rms(RenderLeft(*device, 0.1)) / full, 0.5, 0.02);
}

TEST(AudioDevice, ClipsOutliveNothingTheyAreNeededFor) {
    auto device = OpenLoopback();
    VoiceId v = device->CreateVoice();
    {
        auto clip = SineClip("temporary", 440, 0.5);
        device->Play(v, clip, {});
    }  // the caller lets go; the voice still holds the clip
    RenderLeft(*device, 0.01);
    EXPECT_GT(Rms(RenderLeft(*device, 0.1)), 0.05);
    ASSERT_NE(device->CurrentClip(v), nullptr);
    EXPECT_EQ(device->CurrentClip(v)->name(), "temporary");
    // Replacing it frees the old one; many clips come and go without trouble.
    RecordingLogSink log;
    // Each clip is a temporary that the test does not keep, and it is replaced before anything is
    // rendered from it.
    for (int i = 0; i < 50; ++i) device->Play(v, SineClip("next", 220 + i, 0.05), {});
    EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    EXPECT_EQ(device->CurrentClip(v)->name(), "next");
}

}  // namespace

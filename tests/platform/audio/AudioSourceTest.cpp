/*
 * Drives sound sources end to end: calls on an AudioSource go through the world's AudioSystem to a
 * device, and the tests read back the rendered mix, the play records, the voice counts and the
 * log. Different clocks are at work. On the loopback output a sound advances as the test renders
 * samples, while world steps set the frame and time stamped on a recorded play. On the silent
 * output the steps move the sounds themselves, and on the device output sounds run in wall time.
 * The later tests depend on setup order: they use a source before the device is open, or with no
 * audio system at all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

using namespace tether;
using namespace tether::test;

namespace {

// A world with an audio system on the given output and a few clips of distinct tones.
class AudioSourceTest : public ::testing::Test {
  protected:
    AudioSourceTest() {
        AudioDeviceSettings s;
        s.output = AudioOutput::Loopback;
        audio = world.AddSystem(std::make_unique<AudioSystem>(s));
        // The frequencies fit whole cycles into the usual windows: 0.2 s holds 88, 132 and 110
        // cycles of 440, 660 and 550 Hz. ToneAmplitude can then tell the tones apart with almost
        // no leakage. New clips or window lengths should keep this, or the tight upper limits
        // below stop being meaningful.
        low = SineClip("low", 440, 0.5);
        high = SineClip("high", 660, 0.5);
        loop = SineClip("loop", 550, 0.2);
    }
    AudioSource* MakeSource(const char* name, std::shared_ptr<AudioClip> clip = nullptr) {
        auto* source = world.CreateObject(name)->AddComponent<AudioSource>();
        source->SetClip(std::move(clip));
        return source;
    }
    // Moves the loopback clock on by the given time and returns what was heard. The frame count is
    // truncated before it is doubled, so the buffer always holds whole left and right pairs: 0.2 s
    // gives 8820 frames, 17640 floats. The left side is enough, as the clips are mono and sound
    // the same on both.
    std::vector<float> Render(double seconds) {
        std::vector<float> stereo(2 * size_t(seconds * kRate));
        audio->device().Render(stereo);
        return Left(stereo);
    }
    // Advances the world only. No samples are pulled here, so tests that listen must call Render
    // as well.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
    }

    World world;
    // Owned by the world, which took the unique_ptr, so this pointer is good for as long as the
    // world is.
    AudioSystem* audio = nullptr;
    std::shared_ptr<AudioClip> low, high, loop;
};

TEST_F(AudioSourceTest, OneShotsOverlapAndCutNothing) {
    AudioSource* general = MakeSource("General");
    general->PlayOneShot(low);
    Render(0.2);
    general->PlayOneShot(high);
    EXPECT_EQ(general->playingOneShots(), 2);

    auto both = Render(0.2);  // 0.2..0.4 s: the first is still going, the second has started
    EXPECT_GT(ToneAmplitude(both, 440), 0.1);
    EXPECT_GT(ToneAmplitude(both, 660), 0.1);
    auto firstsEnd = Render(0.09);  // 0.4..0.49 s: the first plays to its very end
    EXPECT_GT(ToneAmplitude(firstsEnd, 440), 0.1);
    // Takes the clock to 0.52 s, past the end of the first sound at 0.5 s. The second started at
    // 0.2 s and runs to 0.7 s, so exactly one is left.
    Render(0.03);
    EXPECT_EQ(general->playingOneShots(), 1);
    auto secondsEnd = Render(0.15);
    EXPECT_LT(ToneAmplitude(secondsEnd, 440), 0.01);
    EXPECT_GT(ToneAmplitude(secondsEnd, 660), 0.1);

    // One-shots never touch the source's own sound, and Play leaves one-shots alone.
    general->SetClip(loop);
    general->SetLoop(true);
    general->Play();
    general->PlayOneShot(low);
    // This second Play restarts the loop while the 440 Hz one-shot is sounding. If Play stopped
    // one-shots too, the 440 Hz check below would fail.
    general->Play();
    // Skips the first 10 ms, so that the measured window holds steady tones and not their start.
    Render(0.01);
    auto mix = Render(0.2);
    EXPECT_GT(ToneAmplitude(mix, 550), 0.1);
    EXPECT_GT(ToneAmplitude(mix, 440), 0.1);
}

TEST_F(AudioSourceTest, OneShotVoicesAreReusedOnceFinished) {
    AudioSource* general = MakeSource("General");
    auto blip = SineClip("blip", 440, 0.02);
    for (int i = 0; i < 40; ++i) {
        general->PlayOneShot(blip);
        // Each 0.02 s blip is over before the next one starts, so a single pooled voice serves all
        // 40 plays.
        Render(0.03);
    }
    EXPECT_EQ(audio->oneShotPoolSize(), 1u);
    // Past the pool's size the oldest is cut, once logged, and the rest keep playing.
    RecordingLogSink log;
    // Nothing is rendered between these calls, so no voice can finish and be reused. The pool
    // fills up, and the last three calls must each take a voice that is still playing, yet only
    // one line is logged.
    for (size_t i = 0; i < AudioSystem::kMaxOneShotVoices + 3; ++i) general->PlayOneShot(low);
    EXPECT_EQ(audio->oneShotPoolSize(), AudioSystem::kMaxOneShotVoices);
    EXPECT_EQ(general->playingOneShots(), int(AudioSystem::kMaxOneShotVoices));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(AudioSourceTest, PlayRestartsTheSourcesOwnSoundAtItsNewPitch) {
    AudioSource* breakSfx = MakeSource("ChainBreak", low);
    breakSfx->SetPitch(1.0f);
    breakSfx->Play();
    Render(0.25);
    EXPECT_NEAR(breakSfx->time(), 0.25, 0.01);
    breakSfx->SetPitch(1.1f);
    breakSfx->Play();
    // Read before anything is rendered, so it shows that Play itself moved the position back to
    // the start.
    EXPECT_LT(breakSfx->time(), 0.01);
    Render(0.01);
    auto mix = Render(0.2);
    // The tolerance is half a percent of 1.1, which accepts about 481.6 to 486.4 Hz around the
    // expected 484 Hz.
    EXPECT_NEAR(ZeroCrossingHz(mix) / 440.0, 1.1, 0.0055) << "one sound, restarted, at the second pitch";
    // The limit is looser than elsewhere because 484 Hz makes 96.8 cycles in 0.2 s, not a whole
    // number, and leaks about 0.01 into the 440 Hz reading. A first sound still playing would read
    // far higher.
    EXPECT_LT(ToneAmplitude(mix, 440), 0.02) << "the first sound was stopped";
    EXPECT_TRUE(breakSfx->IsPlaying());
    EXPECT_FLOAT_EQ(breakSfx->pitch(), 1.1f);

    breakSfx->Stop();
    EXPECT_FALSE(breakSfx->IsPlaying());
    Render(0.02);
    EXPECT_LT(Rms(Render(0.05)), 1e-4);
}

TEST_F(AudioSourceTest, OneShotsTakeTheSourcesPitchAndVolumeAtTheCall) {
    AudioSource* general = MakeSource("General");
    general->SetVolume(0.5f);
    general->SetPitch(1.1f);
    general->PlayOneShot(low);
    general->SetPitch(1.0f);  // too late for the one already started
    general->SetVolume(1.0f);
    Render(0.01);
    auto mix = Render(0.2);
    EXPECT_NEAR(ZeroCrossingHz(mix) / 440.0, 1.1, 0.0055);
    const double halfVolume = Rms(mix);

    general->PlayOneShot(high);
    // At pitch 1.1 the 0.5 s clip lasts about 0.455 s, and 0.52 s have been rendered by now. Only
    // the second one-shot is left, and it has 0.19 s to go, enough for the next window.
    Render(0.31);  // the first one-shot is over
    const double fullVolume = Rms(Render(0.1));
    // Both clips have the same amplitude and RMS does not depend on the frequency, so the ratio is
    // that of the two volumes alone.
    EXPECT_NEAR(halfVolume / fullVolume, 0.5, 0.03);
}

TEST_F(AudioSourceTest, EveryPlayIsRecordedWithSourceClipPitchKindAndFrame) {
    AudioSource* general = MakeSource("Sounds", low);
    AudioSource* pillar = MakeSource("PillarLit", loop);
    Frame(3);
    general->PlayOneShot(high);
    pillar->SetPitch(1.05f);
    pillar->Play();
    Frame(2);
    general->Play();
    general->PlayOneShot(high, 0.5f);

    const std::vector<PlayRecord>& r = audio->recording();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].sourceName, "Sounds");
    EXPECT_EQ(r[0].clipName, "high");
    EXPECT_TRUE(r[0].oneShot);
    // The frame is the number of steps made before the call: 3 here, and 5 for the plays after the
    // next two steps.
    EXPECT_EQ(r[0].frame, 3u);
    EXPECT_EQ(r[1].sourceName, "PillarLit");
    EXPECT_FLOAT_EQ(r[1].pitch, 1.05f);
    EXPECT_FALSE(r[1].oneShot);
    EXPECT_EQ(r[2].clipName, "low");
    EXPECT_FALSE(r[2].oneShot);
    EXPECT_EQ(r[2].frame, 5u);
    // Exact equality holds because the world has not been stepped since that play.
    EXPECT_EQ(r[2].time, world.time().time);
    EXPECT_GT(r[2].time, r[0].time);
    EXPECT_FLOAT_EQ(r[3].volume, 0.5f);
    EXPECT_EQ(audio->CountPlays("high"), 2);
    // The optional second argument narrows the count to one source by name. Without it, plays from
    // every source are counted.
    EXPECT_EQ(audio->CountPlays("high", "PillarLit"), 0);
    EXPECT_EQ(audio->CountPlays("loop", "PillarLit"), 1);

    audio->ClearRecording();
    EXPECT_TRUE(audio->recording().empty());
    pillar->Play();
    EXPECT_EQ(audio->recording().size(), 1u);
}

TEST_F(AudioSourceTest, SoundOffMutesButChangesNothingElse) {
    AudioSource* level = MakeSource("LevelComplete", low);
    audio->SetEnabled(false);
    level->Play();
    Render(0.02);
    EXPECT_LT(Rms(Render(0.1)), 1e-4);
    EXPECT_TRUE(level->IsPlaying());
    // The position covers all that was rendered while muted, 0.02 + 0.1 s: a muted sound keeps
    // running.
    EXPECT_NEAR(level->time(), 0.12, 0.01);
    EXPECT_EQ(audio->CountPlays("low", "LevelComplete"), 1);

    audio->SetEnabled(true);
    Render(0.02);
    // Heard without another Play, about 0.14 s into the clip, where it would have been had the
    // sound never been off.
    EXPECT_GT(ToneAmplitude(Render(0.1), 440), 0.1);
    audio->SetMasterVolume(0);
    Render(0.02);
    // This window ends near 0.36 s of a 0.5 s clip, so the silence comes from the volume and not
    // from the clip running out.
    EXPECT_LT(Rms(Render(0.1)), 1e-4);
}

TEST_F(AudioSourceTest, SwitchingOffOrDestroyingASourceStopsItsSounds) {
    AudioSource* a = MakeSource("A", loop);
    AudioSource* b = MakeSource("B", loop);
    a->SetLoop(true);
    b->SetLoop(true);
    a->Play();
    a->PlayOneShot(low);
    b->Play();
    b->PlayOneShot(high);
    // Taken with both own sounds and both one-shots started, as the baseline for the check after B
    // is destroyed.
    const size_t voices = audio->device().voiceCount();

    a->SetEnabled(false);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_EQ(a->playingOneShots(), 0);
    EXPECT_TRUE(b->IsPlaying());

    world.Destroy(&b->gameObject());
    // From here on b must not be used, as its object has been destroyed. The remaining checks ask
    // the audio system instead.
    Frame();
    // The count falls by one only, although one-shots were playing too: their pooled voices stay
    // on the device for later use.
    EXPECT_EQ(audio->device().voiceCount(), voices - 1) << "B's own voice went back";
    EXPECT_EQ(audio->PlayingOneShots(Handle{}), 0);
    Render(0.02);
    // B's loop would never end by itself and its one-shot has most of its 0.5 s left, so silence
    // shows that both were stopped.
    EXPECT_LT(Rms(Render(0.1)), 1e-4);
}

TEST_F(AudioSourceTest, PlayWithoutAClipIsLoggedAndNotRecorded) {
    AudioSource* empty = MakeSource("Empty");
    RecordingLogSink log;
    empty->Play();
    empty->PlayOneShot(nullptr);
    EXPECT_TRUE(audio->recording().empty());
    EXPECT_FALSE(empty->IsPlaying());
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_NE(log.lines[0].find("Empty"), std::string::npos) << log.lines[0];
}

// Headless runs and machines without a sound card: one log line, then everything behaves as with a
// device, on a clock moved by the frames, and every play is recorded.
TEST(SilentAudio, KeepsTimeAndRecordsEveryPlayAfterOneLogLine) {
    struct Case {
        const char* what;
        AudioOutput output;
        const char* deviceName;
    } cases[] = {{"headless", AudioOutput::Silent, ""},
                 {"no device opens", AudioOutput::Device, "no such device"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the world, so it is already listening when the audio system is set up
        // and its one line is logged.
        RecordingLogSink log;
        World world;
        AudioDeviceSettings s;
        s.output = c.output;
        s.deviceName = c.deviceName;
        AudioSystem* audio = world.AddSystem(std::make_unique<AudioSystem>(s));
        // The second case asks for a real device under a name that does not exist, and must end up
        // on the silent output too.
        ASSERT_TRUE(audio->device().silent());
        auto* valid = world.CreateObject("EndPoint")->AddComponent<AudioSource>();
        valid->SetClip(SineClip("low", 440, 0.5));
        valid->Play();
        valid->PlayOneShot(SineClip("high", 660, 0.5));
        EXPECT_TRUE(valid->IsPlaying());
        for (int i = 0; i < 15; ++i) world.Step(1.0 / 60.0);  // 0.25 s
        EXPECT_TRUE(valid->IsPlaying());
        // The tolerance can be this tight because 15 steps of 1/60 s move the silent clock by
        // exactly the time they add up to.
        EXPECT_NEAR(valid->time(), 0.25, 1e-6);
        EXPECT_EQ(valid->playingOneShots(), 1);
        valid->Play();  // from the start again
        EXPECT_EQ(valid->time(), 0);
        // The one-shot has now run 31 steps, about 0.517 s, and is over. The restarted sound has
        // run only 16, about 0.267 s, and ends during the next 15.
        for (int i = 0; i < 16; ++i) world.Step(1.0 / 60.0);
        EXPECT_TRUE(valid->IsPlaying());
        EXPECT_EQ(valid->playingOneShots(), 0);
        for (int i = 0; i < 15; ++i) world.Step(1.0 / 60.0);
        EXPECT_FALSE(valid->IsPlaying());
        EXPECT_EQ(audio->CountPlays("low", "EndPoint"), 2);
        EXPECT_EQ(audio->CountPlays("high", "EndPoint"), 1);
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// A device opened after the first frame: nothing opens before that frame's end unless a sound needs
// it, and what was set meanwhile (the sound setting, pausing) holds on the device once it opens. One
// opened at the first sound stays closed through any number of frames until then.
TEST(DeferredAudioDevice, OpensAfterTheFirstFrameOrWhenASoundNeedsIt) {
    AudioDeviceSettings s;
    s.output = AudioOutput::Loopback;
    {
        World world;
        auto* audio = world.AddSystem(std::make_unique<AudioSystem>(s, DeviceOpening::AfterFirstFrame));
        audio->SetEnabled(false);
        audio->SetPaused(true);
        EXPECT_FALSE(audio->deviceOpen());
        EXPECT_TRUE(audio->paused());
        world.Step(1.0 / 60.0);
        ASSERT_TRUE(audio->deviceOpen()) << "opened at the end of the first frame";
        EXPECT_EQ(audio->device().output(), AudioOutput::Loopback);
        EXPECT_EQ(audio->device().masterGain(), 0.0f) << "the sound setting was off";
        EXPECT_TRUE(audio->device().paused());
    }
    {
        World world;
        auto* audio = world.AddSystem(std::make_unique<AudioSystem>(s, DeviceOpening::AfterFirstFrame));
        auto* source = world.CreateObject("General")->AddComponent<AudioSource>();
        source->PlayOneShot(SineClip("tone", 440, 0.5));
        ASSERT_TRUE(audio->deviceOpen()) << "a sound before the first frame opens it at once";
        EXPECT_EQ(source->playingOneShots(), 1);
        std::vector<float> stereo(2 * size_t(0.1 * kRate));
        audio->device().Render(stereo);
        EXPECT_GT(ToneAmplitude(Left(stereo), 440), 0.1) << "and it is heard";
    }
    {
        // Opened at the first sound: frames alone leave it closed.
        World world;
        auto* audio = world.AddSystem(std::make_unique<AudioSystem>(s, DeviceOpening::AtFirstSound));
        audio->SetPaused(true);
        auto* source = world.CreateObject("General")->AddComponent<AudioSource>();
        for (int i = 0; i < 5; ++i) world.Step(1.0 / 60.0);
        source->Stop();
        source->SetEnabled(false);
        // Switched on again so that the one-shot below can play.
        source->SetEnabled(true);
        EXPECT_FALSE(audio->deviceOpen())
            << "no sound yet: stopping or switching off a silent source opens nothing";
        source->PlayOneShot(SineClip("tone", 440, 0.5));
        ASSERT_TRUE(audio->deviceOpen()) << "the first sound opens it";
        // The pause was set while no device existed, and the sound that opens the device must not
        // lift it. Only the SetPaused(false) below lets the tone through.
        EXPECT_TRUE(audio->device().paused());
        audio->SetPaused(false);
        std::vector<float> stereo(2 * size_t(0.1 * kRate));
        audio->device().Render(stereo);
        EXPECT_GT(ToneAmplitude(Left(stereo), 440), 0.1) << "and it is heard";
    }
}

TEST(AudioSourceWithoutSystem, CallsDoNothingAndLogOnce) {
    World world;
    auto* source = world.CreateObject("Lonely")->AddComponent<AudioSource>();
    source->SetClip(SineClip("tone", 440, 0.1));
    RecordingLogSink log;
    source->Play();
    // The source has a clip, so the single line logged is about the absent audio system, and it
    // covers both play calls.
    source->PlayOneShot(source->clip());
    source->SetPitch(1.1f);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AudioSourceFields, DeclaredForDataFilesAndCopiedWithTemplates) {
    TypeRegistry registry;
    RegisterAudioTypes(registry);
    const TypeInfo* type = registry.Find("AudioSource");
    ASSERT_NE(type, nullptr);
    std::vector<std::string> names;
    for (const FieldInfo* f : type->AllFields()) names.push_back(f->name);
    // The comparison includes the order, so adding, renaming or moving a field fails here. The
    // extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(names, (std::vector<std::string>{"clip", "volume", "pitch", "loop"}));
    EXPECT_EQ(std::string(type->FindField("clip")->type->assetType), "clip");

    World world;
    AudioDeviceSettings s;
    s.output = AudioOutput::Silent;
    AudioSystem* audio = world.AddSystem(std::make_unique<AudioSystem>(s));
    GameObject* original = world.CreateDetached("Source");
    auto* source = original->AddComponent<AudioSource>();
    source->SetClip(SineClip("tone", 440, 0.1));
    source->SetPitch(1.2f);
    source->SetVolume(0.3f);
    GameObject* copy = world.Instantiate(*original);
    auto* copied = copy->GetComponent<AudioSource>();
    ASSERT_NE(copied, nullptr);
    // Compares the pointers: the copy shares the clip and does not duplicate its samples.
    EXPECT_EQ(copied->clip(), source->clip());
    EXPECT_FLOAT_EQ(copied->pitch(), 1.2f);
    EXPECT_FLOAT_EQ(copied->volume(), 0.3f);
    copied->Play();
    ASSERT_EQ(audio->recording().size(), 1u);
    EXPECT_FLOAT_EQ(audio->recording()[0].pitch, 1.2f);
}

}  // namespace

namespace tether {
namespace {

// A real output with nothing to play rests after a couple of seconds of real time; a sound wakes it,
// and it rests again once that sound has ended. The app's pause leaves the rest alone.
TEST(AudioSystemRest, ADeviceWithNothingToPlayRestsAndASoundWakesIt) {
    World world;
    AudioDeviceSettings s;
    s.output = AudioOutput::Device;
    auto* audio = world.AddSystem(std::make_unique<AudioSystem>(s));
    // Stops the test if the system fell back to the silent output, since what follows is about a
    // real device resting. SDL's dummy driver lets one open without a sound card.
    ASSERT_EQ(audio->device().output(), AudioOutput::Device);
    auto seconds = [&](double t) {
        // Steps in tenths of a second without sleeping, so the quiet time adds up far faster than
        // wall time. Adding 0.5 rounds the count: a product such as 16.999 gives 17 steps, not 16.
        for (int i = 0; i < int(t * 10 + 0.5); ++i) world.Step(0.1);
    };
    seconds(AudioSystem::kRestAfterSeconds - 0.3);
    EXPECT_TRUE(audio->device().mixing()) << "not quiet for long enough yet";
    seconds(0.5);
    EXPECT_TRUE(audio->device().resting());

    GameObject* object = world.CreateObject("Source");
    audio->PlayOneShot(object->handle(), test::SineClip("blip", 440, 0.3), {});
    EXPECT_TRUE(audio->device().mixing()) << "the sound wakes the device at once";
    // These steps take hardly any wall time, so the 0.3 s blip is still sounding on the device.
    // They must not count as quiet: with the steps after the sleep they would exceed the limit by
    // 0.5 s, and the device would rest too early.
    seconds(1.0);
    EXPECT_TRUE(audio->device().mixing()) << "playing (the device's clock is the wall's)";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the sound ends
    seconds(AudioSystem::kRestAfterSeconds - 0.5);
    EXPECT_TRUE(audio->device().mixing()) << "quiet since the sound ended, but not for long enough";
    seconds(1.5);
    EXPECT_TRUE(audio->device().resting());

    audio->SetPaused(true);
    EXPECT_FALSE(audio->device().mixing());
    audio->SetPaused(false);
    // Leaving the pause must not start a resting device; only a sound does that.
    EXPECT_FALSE(audio->device().mixing()) << "back from the pause, still nothing to play";
}

}  // namespace
}  // namespace tether

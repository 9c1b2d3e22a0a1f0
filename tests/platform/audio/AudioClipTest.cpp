/*
 * Checks how sound files become clips and how a library keeps them. The fixture's tests write
 * small WAV files, good and broken, into a temporary folder and load them back, singly through
 * AudioClip::LoadWav or together through AudioClipLibrary. A file that fails to load gives an
 * error text starting with its path, and a library also logs it, so the library tests that check
 * the log set up a RecordingLogSink first. LoadFolder reads at once, while LoadFolderOnUse only
 * names the folder and leaves the reading to the first Find or to LoadPending. The last test runs
 * the same loader over the game's own sounds and measures them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "platform/audio/AudioClipLibrary.h"
#include "platform/core/Log.h"

using namespace tether;
using namespace tether::test;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own and removes it afterwards, whether the test passed or
// not.
class AudioClipFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run side by side out of each
        // other's folder.
        dir = fs::temp_directory_path() / ("tether_audio_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that never reached TearDown may have left under the same name.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Returns the full path because the tests compare it with the path stored in the clip and with
    // the start of error texts.
    std::string Write(const std::string& name, std::span<const uint8_t> bytes) {
        const std::string path = (dir / name).string();
        WriteFile(path, bytes);
        return path;
    }
    fs::path dir;
};

TEST_F(AudioClipFiles, LoadsPcmWavNamedAfterTheFileStem) {
    // Includes both ends of the 16-bit range, so any scaling or clipping on the way in would show.
    const std::vector<int16_t> mono = {0, 1000, -1000, 32767, -32768, 5};
    const std::vector<int16_t> stereo = {1, -1, 200, -200, 3000, -3000};
    const std::string monoPath = Write("pillar_lit.wav", Wav16(22050, 1, mono));
    // The capital extension must be accepted too, and the clip name keeps the case of the file
    // name.
    const std::string stereoPath = Write("Fanfare.WAV", Wav16(48000, 2, stereo));

    AudioClipLoadResult m = AudioClip::LoadWav(monoPath);
    ASSERT_TRUE(m) << m.error;
    EXPECT_EQ(m.clip->name(), "pillar_lit");
    EXPECT_EQ(m.clip->sampleRate(), 22050);
    EXPECT_EQ(m.clip->channels(), 1);
    EXPECT_EQ(std::vector<int16_t>(m.clip->samples().begin(), m.clip->samples().end()), mono);
    EXPECT_EQ(m.clip->path(), monoPath);

    AudioClipLoadResult s = AudioClip::LoadWav(stereoPath);
    ASSERT_TRUE(s) << s.error;
    EXPECT_EQ(s.clip->name(), "Fanfare");
    EXPECT_EQ(s.clip->channels(), 2);
    // A frame holds one sample per channel, so six stereo samples make three frames.
    EXPECT_EQ(s.clip->frameCount(), 3u);
    EXPECT_EQ(std::vector<int16_t>(s.clip->samples().begin(), s.clip->samples().end()), stereo);
}

TEST_F(AudioClipFiles, EightBitPcmIsWidenedToSixteen) {
    const std::vector<uint8_t> data = {128, 255, 0, 128};  // unsigned 8-bit: 128 is silence
    AudioClipLoadResult r = AudioClip::LoadWav(Write("u8.wav", WavBytes(8000, 1, 8, data)));
    ASSERT_TRUE(r) << r.error;
    ASSERT_EQ(r.clip->samples().size(), 4u);
    EXPECT_EQ(r.clip->samples()[0], 0);
    // Taking off the 128 and multiplying by 256 turns 255 into 32512 and 0 into -32768. The
    // highest input therefore need not reach 32767, and the bounds allow for that.
    EXPECT_GT(r.clip->samples()[1], 32000);
    EXPECT_LT(r.clip->samples()[2], -32000);
}

TEST_F(AudioClipFiles, BrokenFilesGiveAnErrorNamingTheFile) {
    const std::vector<int16_t> tone = Sine(440, 0.01);
    std::vector<uint8_t> good = Wav16(kRate, 1, tone);
    // 20 bytes are the 12 of the RIFF header and the 8 that open the format chunk, so the file
    // ends right before the format fields.
    std::vector<uint8_t> truncatedHeader(good.begin(), good.begin() + 20);
    std::vector<uint8_t> badFormat = good;
    badFormat[20] = 0x55;  // format tag: not a format anyone knows
    // A complete header with no sample data must be refused as well, not loaded as an empty clip.
    std::vector<uint8_t> noData = WavBytes(kRate, 1, 16, {});
    const std::string text = "this is not a sound";
    struct Case {
        const char* file;
        std::vector<uint8_t> bytes;
        // When false the file is never written, which tests a path that cannot be opened.
        bool create;
    } cases[] = {
        {"missing.wav", {}, false},
        {"empty.wav", {}, true},
        {"text.wav", std::vector<uint8_t>(text.begin(), text.end()), true},
        {"truncated.wav", truncatedHeader, true},
        {"unknown_format.wav", badFormat, true},
        {"no_samples.wav", noData, true},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / c.file).string();
        if (c.create) WriteFile(path, c.bytes);
        AudioClipLoadResult r = AudioClip::LoadWav(path);
        EXPECT_FALSE(r) << c.file;
        // rfind with position 0 can match only at the very start, so a result of 0 means that the
        // error begins with the path.
        EXPECT_EQ(r.error.rfind(path + ": ", 0), 0u) << c.file << " gave: " << r.error;
    }
}

TEST_F(AudioClipFiles, FolderLoadsEveryWavByNameAndReportsTheBrokenOnes) {
    // Written in the opposite order to the names expected below, so that check does not just
    // repeat the order of writing.
    Write("b_tone.wav", Wav16(kRate, 1, Sine(440, 0.01)));
    Write("a_tone.wav", Wav16(kRate, 1, Sine(880, 0.01)));
    // Has the right extension and the first tag of a WAV file but nothing usable after it, so it
    // must be reported. The text file below is passed over without an error.
    const std::string broken = Write("broken.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2});
    Write("notes.txt", std::vector<uint8_t>{'h', 'i'});

    RecordingLogSink log;
    AudioClipLibrary library;
    AudioFolderLoadReport report = library.LoadFolder(dir.string());

    EXPECT_EQ(report.loaded, 2);
    EXPECT_EQ(library.names(), (std::vector<std::string>{"a_tone", "b_tone"}));
    ASSERT_NE(library.Find("a_tone"), nullptr);
    // 0.01 s at kRate is 441 frames, and the duration is the frame count divided by the rate.
    EXPECT_EQ(library.Find("a_tone")->duration(), 441.0 / kRate);
    EXPECT_EQ(library.Find("broken"), nullptr);
    EXPECT_EQ(library.Find("notes"), nullptr);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].rfind(broken + ": ", 0), 0u) << report.errors[0];
    // The broken file appears both in the report and in the log, once in each.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(broken), std::string::npos) << log.lines[0];
}

// A folder loaded on use is read at its first lookup, not when named: a file written in between is
// there, the broken one is logged once, and a clip added meanwhile still replaces the folder's own.
TEST_F(AudioClipFiles, FolderLoadedOnUseIsReadAtTheFirstLookup) {
    RecordingLogSink log;
    AudioClipLibrary library;
    library.LoadFolderOnUse(dir.string());
    Write("tone.wav", Wav16(kRate, 1, Sine(440, 0.01)));
    Write("beep.wav", Wav16(kRate, 1, Sine(880, 0.01)));
    const std::string broken = Write("broken.wav", std::vector<uint8_t>{'R', 'I', 'F', 'F', 1, 2});
    EXPECT_TRUE(log.lines.empty()) << "nothing read yet";

    // Takes the name of a file in the folder but lasts 0.1 s instead of 0.01 s, so the duration
    // tells which of the two the library kept.
    library.Add(AudioClip::FromSamples("tone", kRate, 1, std::vector<int16_t>(kRate / 10)));
    // This lookup is what makes the library read the folder.
    ASSERT_NE(library.Find("beep"), nullptr);
    ASSERT_NE(library.Find("tone"), nullptr);
    EXPECT_DOUBLE_EQ(library.Find("tone")->duration(), 0.1) << "the clip added after naming the folder wins";
    EXPECT_EQ(library.names(), (std::vector<std::string>{"beep", "tone"}));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(broken), std::string::npos) << log.lines[0];

    Write("late.wav", Wav16(kRate, 1, Sine(440, 0.01)));
    EXPECT_EQ(library.Find("late"), nullptr) << "the folder is read once";
    // Nothing is pending any more, so the broken file is not reported or logged a second time.
    EXPECT_TRUE(library.LoadPending().errors.empty());
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(AudioClipLibrary, FolderLoadedOnUseReportsWhatFailedWhenLoaded) {
    RecordingLogSink log;
    AudioClipLibrary library;
    library.LoadFolderOnUse("/nonexistent/sounds");
    EXPECT_TRUE(log.lines.empty());
    // Reads the named folder now and hands back the report, which a load set off by Find has no
    // way to return. The missing folder raised no complaint until this point.
    const AudioFolderLoadReport report = library.LoadPending();
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].rfind("/nonexistent/sounds: ", 0), 0u) << report.errors[0];
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(library.size(), 0u);
}

TEST(AudioClipLibrary, MissingFolderIsAnErrorNamingIt) {
    RecordingLogSink log;
    AudioClipLibrary library;
    AudioFolderLoadReport report = library.LoadFolder("/nonexistent/sounds");
    // A missing folder counts as one error for the folder itself, with no clips loaded and nothing
    // thrown.
    EXPECT_EQ(report.loaded, 0);
    ASSERT_EQ(report.errors.size(), 1u);
    EXPECT_EQ(report.errors[0].rfind("/nonexistent/sounds: ", 0), 0u) << report.errors[0];
    EXPECT_TRUE(log.Contains("/nonexistent/sounds"));
}

TEST(AudioClip, FromSamplesRefusesLayoutsItCannotPlay) {
    struct Case {
        int rate, channels;
        // Each row breaks one rule: no channels, too many channels, a zero, negative or too high
        // rate, and three stereo samples, which leave half a frame over. Six samples divide evenly
        // by three channels, so that row fails on the channel count alone.
        size_t samples;
    } bad[] = {{kRate, 0, 4}, {kRate, 3, 6}, {0, 1, 4}, {-44100, 1, 4}, {AudioClip::kMaxSampleRate + 1, 1, 4},
               {kRate, 2, 3}};
    RecordingLogSink log;
    for (const Case& c : bad) {
        EXPECT_EQ(AudioClip::FromSamples("bad", c.rate, c.channels, std::vector<int16_t>(c.samples)), nullptr)
            << c.rate << " Hz, " << c.channels << " channels, " << c.samples << " samples";
    }
    // Each refusal logs exactly one line, besides returning null.
    EXPECT_EQ(log.lines.size(), std::size(bad));
}

// The game's own clips: every name the game refers to is there, and each is a short, clean sound.
TEST(ShippedSounds, EveryClipIsThereShortCleanAndAtItsLevel) {
    AudioClipLibrary library;
    AudioFolderLoadReport report = library.LoadFolder(std::string(TETHER_ASSETS_DIR) + "/sounds");
    // The message is built only when the check fails, so front() is not reached while the error
    // list is empty.
    EXPECT_TRUE(report.ok()) << report.errors.front();
    // The general names are the ones SoundsManager plays by index; the last four belong to the
    // dedicated sources. A clip that is renamed has to be renamed here as well.
    const char* names[] = {"general_0_lock_open", "general_1_lock_vanish",    "general_2_strike",
                           "general_3_spare",     "general_4_turn",           "general_5_release",
                           "general_6_spare",     "general_7_level_complete", "chain_break",
                           "pillar_lit",          "end_point_reached",        "level_complete"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto clip = library.Find(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->sampleRate(), 44100);
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_GE(clip->duration(), 0.1);
        EXPECT_LE(clip->duration(), 1.2);
        auto s = clip->samples();
        int peak = 0;
        // The size is taken as an int because 32768, the size of the lowest sample, does not fit
        // in 16 bits.
        for (int16_t v : s) peak = std::max(peak, std::abs(int(v)));
        // Decibels below full scale: the limits of -4 and -2 stand for peaks of about 20675 and
        // 26028. A silent clip gives minus infinity and fails the lower one.
        const double peakDb = 20 * std::log10(peak / 32768.0);
        EXPECT_GT(peakDb, -4.0);
        EXPECT_LT(peakDb, -2.0);
        // Starts and ends at rest: no click at either edge.
        EXPECT_LT(std::abs(int(s.front())), 100);
        // 100 is about 0.3 percent of full scale.
        EXPECT_LT(std::abs(int(s.back())), 100);
    }
}

}  // namespace

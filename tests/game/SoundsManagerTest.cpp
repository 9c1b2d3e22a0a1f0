// The sounds manager: the general list played on top of each other on one source, the dedicated
// sources restarted at their pitches, and the level-complete sound.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "ShellScene.h"
#include "game/feedback/SoundsManager.h"
#include "game/flow/Level.h"
#include "platform/audio/AudioSource.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::shell;
using tether::testing::GameFixture;

namespace {

// The position in this list is the number passed to PlaySoundByIndex, so the order matters. The
// spare entries hold places 3 and 6; dropping one would shift the names after it onto the wrong
// index.
const std::vector<std::string> kGeneralClips = {
    "general_0_lock_open", "general_1_lock_vanish", "general_2_strike", "general_3_spare",
    "general_4_turn",      "general_5_release",     "general_6_spare",  "general_7_level_complete"};

// Dereferences the instance without a check, so it may be called only after StartShell. The first
// test asserts that the instance exists by then.
SoundsManager& Sounds() {
    return *SoundsManager::instance.Get();
}

// Sources are looked up by object name under "Sounds". The result is null when the object or its
// AudioSource is absent, so a test can assert on it before using it.
AudioSource* SourceOn(GameFixture& game, const std::string& name) {
    GameObject* o = game.world().Find("Sounds/" + name);
    return o ? o->GetComponent<AudioSource>() : nullptr;
}

// Copies the matching records in the order they were played, one-shots and restarts alike. The
// copy stays as it is when more sounds play or the recording is cleared.
std::vector<PlayRecord> PlaysOf(GameFixture& game, const std::string& clip) {
    std::vector<PlayRecord> out;
    for (const PlayRecord& r : game.audio().recording())
        if (r.clipName == clip) out.push_back(r);
    return out;
}

TEST(GeneralSounds, EachIndexPlaysItsClipOnceOnTopOnTheGeneralSourceAtItsOwnPitch) {
    GameFixture game;
    StartShell(game, ShellSetup{});
    ASSERT_NE(SoundsManager::instance.Get(), nullptr);
    // Dedicated sources change their pitch; the general source's never does.
    Sounds().PillarLitCallback();
    Sounds().PlayChainBreakSound(Vec3(1, 0, 2));
    // Drops the records of the two dedicated plays above, so that record i below belongs to index
    // i.
    game.audio().ClearRecording();
    for (int i = 0; i < int(kGeneralClips.size()); ++i) Sounds().PlaySoundByIndex(i);
    const auto& rec = game.audio().recording();
    // This has to stop the test on a mismatch, because the loop uses positions in the recording to
    // index kGeneralClips.
    ASSERT_EQ(rec.size(), kGeneralClips.size());
    for (size_t i = 0; i < rec.size(); ++i) {
        EXPECT_EQ(rec[i].clipName, kGeneralClips[i]);
        EXPECT_EQ(rec[i].sourceName, "General");
        EXPECT_TRUE(rec[i].oneShot);
        EXPECT_EQ(rec[i].pitch, 1.0f);
    }
    EXPECT_EQ(SourceOn(game, "General")->pitch(), 1.0f);
}

// A rotation starts (4) and is undone (2) within its 0.35 s: both sounds are heard together.
TEST(GeneralSounds, TurnAndStrikeOverlapOnTheGeneralSource) {
    GameFixture game;
    StartShell(game, ShellSetup{});
    AudioSource* general = SourceOn(game, "General");
    ASSERT_NE(general, nullptr);
    Sounds().PlaySoundByIndex(4);
    // Five frames of 1/60 s are about 0.08 s, so the turn sound is still going when the strike
    // starts.
    game.Step(5);
    Sounds().PlaySoundByIndex(2);
    EXPECT_EQ(general->playingOneShots(), 2);
    // The count is checked again after a frame, once the source has had an update in which a sound
    // that was cut off could drop out.
    game.Step();
    EXPECT_EQ(general->playingOneShots(), 2) << "the strike cut nothing off";
}

// One way to trigger a dedicated sound, with the source and clip it must use. Two cases may share
// a source and clip when different calls lead to the same sound, as both chain breaks do.
struct DedicatedCase {
    const char* name;
    std::function<void(SoundsManager&)> play;
    const char* source;
    const char* clip;
    // Both ends of the pitch range are allowed. Equal ends mean a fixed pitch, which changes the
    // number of distinct pitches expected at the end of the test.
    float low, high;
};

// GoogleTest finds this through the namespace of DedicatedCase and prints the name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const DedicatedCase& c, std::ostream* os) {
    *os << c.name;
}

class DedicatedSounds : public ::testing::TestWithParam<DedicatedCase> {};

TEST_P(DedicatedSounds, RestartTheirSourceAtAPitchInsideTheRange) {
    const DedicatedCase& c = GetParam();
    GameFixture game;
    // Seeded before the shell starts, so that draws from the world's random repeat from run to run
    // and the check for ten different pitches does not hang on luck.
    game.world().random().Seed(77);
    StartShell(game, ShellSetup{});
    AudioSource* source = SourceOn(game, c.source);
    ASSERT_NE(source, nullptr);
    std::set<float> pitches;
    for (int i = 0; i < 10; ++i) {
        // 3.0 lies above the range of each case, so a play that left the pitch alone would fail
        // the upper bound below.
        source->SetPitch(3.0f);  // whatever was left on the source
        c.play(Sounds());
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_DOUBLE_EQ(source->time(), 0.0) << "played from its start";
        // Four frames move the source on by about 0.07 s. Without them the next check for time 0
        // would hold even if the sound had not been restarted.
        game.Step(4);
    }
    const auto plays = PlaysOf(game, c.clip);
    ASSERT_EQ(plays.size(), 10u);
    for (const PlayRecord& r : plays) {
        EXPECT_EQ(r.sourceName, c.source);
        EXPECT_FALSE(r.oneShot) << "a dedicated source restarts its own sound";
        EXPECT_GE(r.pitch, c.low);
        EXPECT_LE(r.pitch, c.high);
        pitches.insert(r.pitch);
    }
    // None of the ten plays may have been layered on the source as a one-shot.
    EXPECT_EQ(source->playingOneShots(), 0);
    // The set keeps exact float values: ten draws from a real range must all differ, even from one
    // as narrow as 1.0 to 1.01, while the fixed pitch of LevelComplete collapses to a single
    // entry.
    EXPECT_EQ(pitches.size(), c.low == c.high ? 1u : 10u);
}

// The last argument turns the name of each case into the test name, so names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DedicatedSounds,
    ::testing::Values(DedicatedCase{"PillarLit", [](SoundsManager& s) { s.PillarLitCallback(); }, "PillarLit",
                                    "pillar_lit", 1.0f, 1.1f},
                      DedicatedCase{"BaseValid", [](SoundsManager& s) { s.ColorBaseValidCallback(); },
                                    "EndPointReached", "end_point_reached", 1.0f, 1.01f},
                      DedicatedCase{"ChainBreakAtAPoint",
                                    [](SoundsManager& s) { s.PlayChainBreakSound(Vec3(2, 0, -1)); },
                                    "ChainBreak", "chain_break", 1.0f, 1.1f},
                      DedicatedCase{"ChainBreakPastTheLength", [](SoundsManager& s) { s.playChainBreak(); },
                                    "ChainBreak", "chain_break", 1.0f, 1.1f},
                      DedicatedCase{"LevelComplete", [](SoundsManager& s) { s.OnLevelCompleteCallback(); },
                                    "LevelComplete", "level_complete", 1.0f, 1.0f}),
    [](const ::testing::TestParamInfo<DedicatedCase>& info) { return std::string(info.param.name); });

TEST(DedicatedSounds, TheValidSoundWritesItsLogLine) {
    GameFixture game;
    StartShell(game, ShellSetup{});
    // Counted first because lines containing this word may already have been logged during
    // start-up. Only the growth is compared: two calls, two more lines.
    const int before = game.log.Count("here");
    Sounds().ColorBaseValidCallback();
    Sounds().ColorBaseValidCallback();
    EXPECT_EQ(game.log.Count("here"), before + 2);
}

// Two breaks in quick succession: one break sound, restarted, with the second pitch.
TEST(DedicatedSounds, ASecondBreakRestartsTheFirstWithItsOwnPitch) {
    GameFixture game;
    StartShell(game, ShellSetup{});
    AudioSource* source = SourceOn(game, "ChainBreak");
    Sounds().PlayChainBreakSound(Vec3(0));
    game.Step(6);
    // Six frames are 0.1 s, so the first sound must have moved on by now. Otherwise the time of 0
    // after the second break would prove nothing.
    ASSERT_GT(source->time(), 0.05);
    Sounds().PlayChainBreakSound(Vec3(0));
    EXPECT_DOUBLE_EQ(source->time(), 0.0);
    const auto plays = PlaysOf(game, "chain_break");
    ASSERT_EQ(plays.size(), 2u);
    // The source keeps the pitch of the latest play, so it has to match the second record exactly.
    EXPECT_EQ(source->pitch(), plays[1].pitch);
    EXPECT_EQ(source->playingOneShots(), 0);
}

// ---- the level-complete sound ----

TEST(LevelCompleteSound, EveryRaiseOfTheEventRestartsItAtPitchOne) {
    GameFixture game;
    StartShell(game, ShellSetup{});  // one shape: the first piece completes, the second raises again
    AudioSource* source = SourceOn(game, "LevelComplete");
    // A leftover pitch that the event must overwrite with 1; it is set again before the second
    // raise so that both plays are tested.
    source->SetPitch(0.5f);
    // Goes through the level's own check instead of calling the manager, so the link from the
    // event to the sound is covered too.
    CurrentLevel()->CheckForLevelComplete();
    EXPECT_TRUE(source->IsPlaying());
    game.Step(20);
    source->SetPitch(0.5f);
    CurrentLevel()->CheckForLevelComplete();
    EXPECT_DOUBLE_EQ(source->time(), 0.0);
    const auto plays = PlaysOf(game, "level_complete");
    ASSERT_EQ(plays.size(), 2u);
    for (const PlayRecord& r : plays) {
        EXPECT_EQ(r.pitch, 1.0f);
        EXPECT_FALSE(r.oneShot);
    }
}

TEST(LevelCompleteSound, EndsWithTheSoundsManager) {
    GameFixture game;
    StartShell(game, ShellSetup{});
    GameObject* sounds = game.world().Find("Sounds");
    ASSERT_NE(sounds, nullptr);
    game.world().Destroy(sounds);
    // The manager is gone a frame before the level completes, so a subscription it left behind
    // would show up in the calls that follow.
    game.Step();
    CurrentLevel()->CheckForLevelComplete();  // the controller completes the level without sounds
    // Leaves time for delayed steps of the completion, so the zero counts cover late plays as well
    // as immediate ones. The flag at the end shows that the level did complete and the silence is
    // not just a level that never finished.
    game.StepSeconds(1.5);
    EXPECT_EQ(game.Plays("level_complete"), 0);
    EXPECT_EQ(game.Plays("general_7_level_complete"), 0);
    EXPECT_TRUE(Controller().alreadyLevelComplete);
}

}  // namespace

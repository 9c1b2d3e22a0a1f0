// The input script format: good and bad lines, ground points, playback timing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "InputTestUtil.h"
#include "platform/core/Log.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"
#include "support/TempFolder.h"

namespace tether {
namespace {

TEST(InputScript, ParsesEveryFormOfLine) {
    // The text mixes spaces, tabs, a CRLF ending, comments, a blank line and a last line without a
    // newline. Frames may repeat but not go back. Finger 4 goes down at frame 3 and stays down
    // until its cancel at frame 7, which makes the moves between valid.
    const char* text =
        "# a tap, a drag on the ground, a key\n"
        "\n"
        "0 down 540 960\n"
        "0\tup\t540.5   -2.5e1  # trailing comment\r\n"
        "3 down ground 1.5 -2 4\n"
        "3 move ground 2 -2 4\n"
        "7 move 10 20 4\n"
        "7 cancel 10 20 4\n"
        "  8 key j\n"
        "8 key Escape";
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse(text, "play.txt", script, error)) << error;
    struct Want {
        int frame, line;
        InputEventKind kind;
        int finger;
        Vec2 position;
        bool ground;
        Key key;
    };
    using K = InputEventKind;
    // For a ground point, position holds X and Z, so Z sits in the y member: "ground 1.5 -2" gives
    // {1.5, -2}. The finger is 0 when the line names none, "-2.5e1" reads as -25, and "j" matches
    // Key::J in lower case. Key lines leave the finger and position at zero, and touch lines leave
    // the key Unknown.
    const std::vector<Want> want = {
        {0, 3, K::Down, 0, {540, 960}, false, Key::Unknown},
        {0, 4, K::Up, 0, {540.5f, -25}, false, Key::Unknown},
        {3, 5, K::Down, 4, {1.5f, -2}, true, Key::Unknown},
        {3, 6, K::Move, 4, {2, -2}, true, Key::Unknown},
        {7, 7, K::Move, 4, {10, 20}, false, Key::Unknown},
        {7, 8, K::Cancel, 4, {10, 20}, false, Key::Unknown},
        {8, 9, K::KeyDown, 0, {0, 0}, false, Key::J},
        {8, 10, K::KeyDown, 0, {0, 0}, false, Key::Escape},
    };
    // This has to stop the test on a mismatch, because the loop indexes both lists up to
    // want.size().
    ASSERT_EQ(script.events().size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const ScriptEvent& e = script.events()[i];
        EXPECT_EQ(e.frame, want[i].frame);
        EXPECT_EQ(e.line, want[i].line);
        EXPECT_EQ(e.event.kind, want[i].kind);
        EXPECT_EQ(e.event.fingerId, want[i].finger);
        EXPECT_EQ(e.event.position, want[i].position);
        EXPECT_EQ(e.onGround, want[i].ground);
        EXPECT_EQ(e.event.key, want[i].key);
    }
}

TEST(InputScript, BadLinesNameTheFileAndLine) {
    struct Case {
        const char* text;
        const char* error;  // the whole message must start with this
    };
    const std::vector<Case> cases = {
        {"0 down 1 2\nx down 1 2\n", "bad.txt:2: expected a frame number (0 or more), got 'x'"},
        {"-1 down 1 2", "bad.txt:1: expected a frame number (0 or more), got '-1'"},
        {"99999999999 down 1 2", "bad.txt:1: expected a frame number"},
        {"1.5 down 1 2", "bad.txt:1: expected a frame number"},
        {"5 down 1 2\n5 up 1 2\n4 down 1 2", "bad.txt:3: frame 4 comes after frame 5"},
        {"\n\n3", "bad.txt:3: expected a phase"},
        {"3 dwn 1 2", "bad.txt:1: unknown phase 'dwn'"},
        {"3 DOWN 1 2", "bad.txt:1: unknown phase 'DOWN'"},
        {"3 down 1", "bad.txt:1: expected X Y after 'down'"},
        {"3 down ground 1", "bad.txt:1: expected X Z after 'down' ground"},
        {"3 down abc 2", "bad.txt:1: 'abc' is not a finite number"},
        {"3 down 1 nan", "bad.txt:1: 'nan' is not a finite number"},
        {"3 down inf 1", "bad.txt:1: 'inf' is not a finite number"},
        {"3 down 1 2x", "bad.txt:1: '2x' is not a finite number"},
        {"3 down 1 2 64", "bad.txt:1: finger id must be an integer from 0 to 63, got '64'"},
        {"3 down 1 2 -1", "bad.txt:1: finger id must be an integer"},
        {"3 down 1 2 one", "bad.txt:1: finger id must be an integer"},
        {"3 down 1 2 1 extra", "bad.txt:1: unexpected 'extra' after the event"},
        {"3 key", "bad.txt:1: expected a key name"},
        {"3 key F13", "bad.txt:1: unknown key 'F13'"},
        {"3 key J K", "bad.txt:1: unexpected 'K' after the key name"},
        {"1 down 1 2\n# note\n2 down 3 4", "bad.txt:3: finger 0 is already down (since line 1)"},
        {"1 down 1 2 3\n2 up 1 2", "bad.txt:2: finger 0 is not down"},
        {"1 cancel 1 2 5", "bad.txt:1: finger 5 is not down"},
        {"1 move 1 2", "bad.txt:1: finger 0 is not down"},
        {"1 down 1 2 7\n2 up 1 2 7\n3 move 5 5 7", "bad.txt:3: finger 7 is not down"},
        {"seed", "bad.txt:1: expected 'seed N'"},
        {"seed -3", "bad.txt:1: expected 'seed N'"},
        {"seed 4294967296", "bad.txt:1: expected 'seed N'"},
        {"seed 1 2", "bad.txt:1: expected 'seed N'"},
        {"seed 1\n0 down 1 1\nseed 2", "bad.txt:3: a second seed line"},
        {"1 down 1 2 3 4 5 6 7 8 9", "bad.txt:1: too many words"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        InputScript script;
        std::string error;
        // Filling the script first gives the last check its meaning: a failed Parse must clear the
        // events of an earlier success, not just add none.
        ASSERT_TRUE(
            InputScript::Parse("0 down 1 1\n0 up 1 1\n", "good.txt", script, error));  // to be emptied
        EXPECT_FALSE(InputScript::Parse(c.text, "bad.txt", script, error));
        // Only the start is compared, by cutting the message to the expected length. A message
        // shorter than that is left whole and fails the comparison.
        EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << error;
        EXPECT_TRUE(script.events().empty());
    }
}

// A megabyte-long word is quoted by its start only: the message stays one readable line.
TEST(InputScript, LongBadWordsAreQuotedShort) {
    // A digit, 1048576 zeros and a letter: it starts like a number, so number parsing also meets
    // it before it is refused.
    const std::string huge = "1" + std::string(1 << 20, '0') + "x";
    // The long word stands in turn as frame, coordinate, phase and key name, since each place has
    // its own error message.
    const std::string texts[] = {huge + " down 1 2", "0 down " + huge + " 2", "0 " + huge + " 1 2",
                                 "0 key " + std::string(200, 'Q')};
    for (const std::string& text : texts) {
        InputScript script;
        std::string error;
        EXPECT_FALSE(InputScript::Parse(text, "bad.txt", script, error));
        // The limit covers the whole message with file name and line. The 200 letter key name
        // alone would fill it if quoted in full.
        EXPECT_LE(error.size(), 200u) << error.substr(0, 300);
        // The dots before the closing quote show the reader that the word was cut.
        EXPECT_NE(error.find("...'"), std::string::npos) << error;
    }
}

TEST(InputScript, SeedLineGivesTheRecordedRunsSeed) {
    InputScript script;
    std::string error;
    // 4294967295 is the largest 32-bit value, so it would not fit a signed int. The seed line sets
    // the script's seed and is not counted as an event.
    ASSERT_TRUE(
        InputScript::Parse("# recording\nseed 4294967295\n0 down 1 1\n0 up 1 1\n", "p.txt", script, error))
        << error;
    ASSERT_TRUE(script.seed().has_value());
    EXPECT_EQ(*script.seed(), 4294967295u);
    EXPECT_EQ(script.events().size(), 2u);
    // Parsing into the same script again must drop the old seed, or a script without one would run
    // with the seed of the script before it.
    ASSERT_TRUE(InputScript::Parse("0 down 1 1\n", "p.txt", script, error));
    EXPECT_FALSE(script.seed().has_value());
}

TEST(InputScript, FolderIsNotAScript) {
    const std::string folder = std::filesystem::temp_directory_path().string();
    InputScript script;
    std::string error;
    // A folder exists, so it gets a message of its own, different from the one for a path that
    // cannot be opened.
    EXPECT_FALSE(InputScript::Load(folder, script, error));
    EXPECT_EQ(error, folder + ": is a folder, not an input script");
}

TEST(InputScript, MissingFileIsAnError) {
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Load("no/such/dir/play.txt", script, error));
    // No line was read, so the message has the path but no line number.
    EXPECT_EQ(error, "no/such/dir/play.txt: cannot open the input script");
}

TEST(InputScript, LoadNamesThePathInErrors) {
    test::TempFolder temp{"tether_input"};
    ASSERT_FALSE(temp.path.empty());
    auto path = std::filesystem::path(temp.path) / "bad_script.txt";
    {
        // The inner scope closes the stream, which puts the text on disk before Load opens the
        // file.
        std::ofstream out(path);
        out << "0 down 1 2\n1 hop 1 2\n";
    }
    InputScript script;
    std::string error;
    EXPECT_FALSE(InputScript::Load(path.string(), script, error));
    EXPECT_EQ(error.rfind(path.string() + ":2: unknown phase 'hop'", 0), 0u) << error;
    std::filesystem::remove(path);
}

TEST(InputScript, PlaysEventsAtTheirFramesAndConvertsGroundPoints) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("1 down ground 2 3\n2 move ground 4 -1\n4 up 100 200\n4 key A\n", "p.txt",
                                   script, error))
        << error;
    // A camera stand-in: the world point that each frame sees, so the conversion must happen per frame.
    int frame = 0;
    std::vector<Vec3> asked;
    // The lambda holds frame by reference and adds it to x, so each result shows when it was
    // computed. At frame 1 the point (2, 3) gives 540 + 20 + 1 = 561 and 960 + 30 = 990; at frame
    // 2, (4, -1) gives 582 and 950. Converting everything up front would make the x values wrong.
    WorldToScreen camera = [&](const Vec3& p) {
        asked.push_back(p);
        return Vec2(540 + 10 * p.x + frame, 960 + 10 * p.z);
    };
    InputState state;
    std::vector<std::string> seen;
    for (frame = 0; frame < 6; ++frame) {
        if (frame == 3) continue;  // a frame the caller skipped: its events (none) would be queued late
        // Queue first, then begin the frame: BeginFrame turns what is waiting into the touches of
        // that frame, so the other order would show each event a frame late.
        script.QueueFrame(frame, state, camera);
        state.BeginFrame(frame);
        seen.push_back(test::Describe(state.Touches()));
        if (frame == 1) {
            EXPECT_EQ(state.GetTouch(0).position, Vec2(561, 990));
        }
        if (frame == 2) {
            EXPECT_EQ(state.GetTouch(0).position, Vec2(582, 950));
        }
        if (frame == 4) {
            EXPECT_EQ(state.GetTouch(0).position, Vec2(100, 200));
            EXPECT_TRUE(state.KeyWentDown(Key::A));
        }
    }
    // Five entries for frames 0, 1, 2, 4 and 5, as frame 3 was skipped. The last is empty because
    // an ended touch is gone on the next frame.
    EXPECT_EQ(seen, (std::vector<std::string>{"", "0:Began", "0:Moved", "0:Ended", ""}));
    // Only the two ground lines ask the camera; the up at "100 200" is already a screen position.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], Vec3(2, 0, 3));  // on the ground plane, y = 0
    EXPECT_TRUE(script.finished());
}

TEST(InputScript, LateFramesAreQueuedAtTheNextCall) {
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("2 down 1 1\n3 up 1 1\n", "p.txt", script, error));
    InputState state;
    // Both events are overdue and are queued together. The camera may be empty here because no
    // line uses a ground point.
    script.QueueFrame(5, state, {});
    state.BeginFrame(5);
    EXPECT_EQ(test::Describe(state.Touches()), "0:Began");
    // Down and up of one finger arrived in the same batch, but the up is held back for the next
    // frame, without another QueueFrame. Otherwise a late tap could begin and end within one frame
    // and not be seen.
    state.BeginFrame(6);
    EXPECT_EQ(test::Describe(state.Touches()), "0:Ended");
}

TEST(InputScript, GroundPointWithoutACameraIsSkippedWithALogLine) {
    // Made before the script is played, so that it is there to record the line.
    RecordingLogSink log;
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("0 down ground 1 1\n", "p.txt", script, error));
    InputState state;
    script.QueueFrame(0, state, {});
    state.BeginFrame(0);
    // The event is dropped, not placed at some made-up position, and the log line names the script
    // and line it came from.
    EXPECT_EQ(state.TouchCount(), 0);
    EXPECT_TRUE(log.Contains("p.txt:1: a ground point needs a camera"));
}

TEST(InputScript, LinesAreWrittenInTheFormatTheParserReads) {
    std::string text;
    // The finger is written only when it is not 0, the value the parser assumes when none is
    // given, so the move of finger 3 below ends in " 3". 0.1f has to appear as "0.1", without the
    // extra digits of its exact value. Each call appends one line with its newline, so a recording
    // can grow in one string.
    AppendScriptLine(text, 12, InputEvent::Down(0, {540, 960.25f}));
    AppendScriptLine(text, 12, InputEvent::Move(3, {0.1f, -7.5f}));
    AppendScriptLine(text, 13, InputEvent::KeyDown(Key::Space));
    EXPECT_EQ(text, "12 down 540 960.25\n12 move 0.1 -7.5 3\n13 key Space\n");
}

}  // namespace
}  // namespace tether

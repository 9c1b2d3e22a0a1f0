// Recording a play and replaying the file gives the same frames; the InputSystem in a World's frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "InputTestUtil.h"
#include "platform/core/World.h"
#include "platform/input/InputSystem.h"

namespace tether {
namespace {

std::filesystem::path TempPath(const char* name) {
    return std::filesystem::temp_directory_path() /
           (std::string("tether_input_") + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "_" + name);
}

bool ButtonHit(Vec2 p) {
    return p.x < 100;
}

constexpr int kFrames = 12;

// A play that exercises every rule: moves to thin, a UI touch, taps within one frame, a cancel that
// waits, keys, a hover, several fingers with the switch flipped, positions that are not round numbers.
std::vector<std::pair<int, InputEvent>> Play() {
    using E = InputEvent;
    return {
        {0, E::Down(0, {500.3f, 800.7f})},
        {0, E::Move(0, {510.1f, 805.9f})},
        {0, E::Move(0, {520.123f, 810.77f})},
        {1, E::Move(0, {530.5f, 820.25f})},
        {1, E::Move(0, {531, 821})},
        {1, E::KeyDown(Key::J)},
        {2, E::Down(1, {50, 60})},
        {2, E::Move(1, {70, 80})},
        {2, E::Down(5, {900, 100})},
        {3, E::Up(1, {70, 80})},
        {3, E::Down(2, {700.7f, 300.3f})},
        {3, E::Up(2, {701, 301})},
        {4, E::Move(0, {600, 900})},
        {4, E::Up(0, {610, 910})},
        {4, E::Move(5, {901, 99})},
        {5, E::Down(0, {123.456f, 789.012f})},
        {5, E::Up(0, {123.5f, 789})},
        {6, E::Down(3, {200, 200})},
        {6, E::Move(3, {210, 220})},
        {6, E::Cancel(3, {211, 221})},
        {7, E::KeyDown(Key::A)},
        {7, E::Up(5, {902, 98})},
        {7, E::Down(4, {300, 300})},
        {8, E::Move(9, {1, 1})},
        {9, E::Up(4, {300, 300})},
    };
}

// `multiTouchOffFrame`: when the game switches multi-touch off, as the boot object does (kFrames: never).
std::vector<std::string> Drive(InputSystem& input, const std::vector<std::pair<int, InputEvent>>& events,
                               int multiTouchOffFrame) {
    input.SetTouchFilter(ButtonHit);
    std::vector<std::string> frames;
    for (int f = 0; f < kFrames; ++f) {
        if (f == multiTouchOffFrame) input.SetMultiTouchEnabled(false);
        for (const auto& [frame, e] : events)
            if (frame == f) input.QueueEvent(e);
        input.Sample(f);
        frames.push_back(std::to_string(f) + ": " + test::DescribeExact(input.state()));
    }
    return frames;
}

TEST(RecordReplay, ReplayingARecordingGivesTheSameFrames) {
    for (int offFrame : {3, kFrames}) {
        SCOPED_TRACE("multi-touch off from frame " + std::to_string(offFrame));
        auto path = TempPath("record.txt");
        std::vector<std::string> recorded;
        {
            InputSystem input;
            std::string error;
            ASSERT_TRUE(input.StartRecording(path.string(), error)) << error;
            recorded = Drive(input, Play(), offFrame);
        }
        InputSystem replay;
        std::string error;
        ASSERT_TRUE(replay.LoadScript(path.string(), error)) << error;
        std::vector<std::string> replayed = Drive(replay, {}, offFrame);
        EXPECT_EQ(replayed, recorded);

        // Thinned: at most one move per finger per frame, and no hover moves (finger 9 was never down).
        std::map<std::pair<int, int>, int> moves;
        for (const ScriptEvent& e : replay.script()->events()) {
            if (e.event.kind == InputEventKind::Move) ++moves[{e.frame, e.event.fingerId}];
            EXPECT_NE(e.event.fingerId, 9);
        }
        for (const auto& [key, count] : moves)
            EXPECT_EQ(count, 1) << "frame " << key.first << " finger " << key.second;
        EXPECT_FALSE(moves.empty());
        std::filesystem::remove(path);
    }
}

TEST(RecordReplay, RecordingIsTheScriptFormatAtTheFramesTaken) {
    auto path = TempPath("format.txt");
    {
        InputSystem input;
        std::string error;
        ASSERT_TRUE(input.StartRecording(path.string(), error)) << error;
        input.QueueEvent(InputEvent::Down(0, {10, 20}));
        input.QueueEvent(InputEvent::Move(0, {11, 20}));
        input.QueueEvent(InputEvent::Move(0, {12.5f, 20}));
        input.QueueEvent(InputEvent::Up(0, {13, 21}));
        input.QueueEvent(InputEvent::KeyDown(Key::J));
        input.Sample(0);
        input.Sample(1);
        input.Sample(2);
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The up waited a frame, so it is written at the frame it was taken; the first move was thinned out.
    EXPECT_EQ(text.str().substr(text.str().find('\n') + 1),
              "0 down 10 20\n0 move 12.5 20\n0 key J\n1 up 13 21\n");
    EXPECT_EQ(text.str()[0], '#');
    std::filesystem::remove(path);
}

TEST(RecordReplay, TouchesBegunBeforeRecordingStartedAreLeftOut) {
    auto path = TempPath("late.txt");
    {
        InputSystem input;
        input.QueueEvent(InputEvent::Down(2, {10, 20}));
        input.Sample(0);
        std::string error;
        ASSERT_TRUE(input.StartRecording(path.string(), error)) << error;
        input.QueueEvent(InputEvent::Move(2, {30, 20}));
        input.QueueEvent(InputEvent::Down(1, {50, 50}));
        input.Sample(1);
        input.QueueEvent(InputEvent::Up(2, {30, 20}));
        input.Sample(2);
    }
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Load(path.string(), script, error)) << error;  // no up without its down
    ASSERT_EQ(script.events().size(), 1u);
    EXPECT_EQ(script.events()[0].event.fingerId, 1);
    std::filesystem::remove(path);
}

// The run's seed goes into the recording, so that a replay draws the same random numbers.
TEST(RecordReplay, RecordingCarriesTheSeedThatTheScriptGivesBack) {
    const auto path = TempPath("seeded.txt");
    {
        InputSystem input;
        std::string error;
        ASSERT_TRUE(input.StartRecording(path.string(), error, 987654321u)) << error;
        input.Sample(0);
    }
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Load(path.string(), script, error)) << error;
    ASSERT_TRUE(script.seed().has_value());
    EXPECT_EQ(*script.seed(), 987654321u);
    std::filesystem::remove(path);
}

TEST(RecordReplay, UnwritablePathIsAnError) {
    InputSystem input;
    std::string error;
    EXPECT_FALSE(input.StartRecording("/no/such/dir/rec.txt", error));
    EXPECT_EQ(error, "/no/such/dir/rec.txt: cannot create the input recording");
    input.Sample(0);  // not recording: nothing happens
}

// Reads the pointer in its every-frame call, as the game's tap input does.
class PointerProbe : public Component {
  public:
    static constexpr const char* kTypeName = "PointerProbe";
    std::vector<std::string> seen;

  protected:
    void OnUpdate() override {
        auto* input = world().GetSystem<InputSystem>();
        seen.push_back(std::to_string(input->frame()) + (input->PointerWentDown() ? " down" : "") +
                       (input->PointerHeld() ? " held" : ""));
    }
};

TEST(InputSystem, SamplesAtTheStartOfEveryWorldFrame) {
    World world;
    auto* input = world.AddSystem(std::make_unique<InputSystem>());
    InputScript script;
    std::string error;
    ASSERT_TRUE(InputScript::Parse("1 down ground 0 0\n3 up 540 960\n", "w.txt", script, error)) << error;
    input->SetScript(std::move(script));
    input->SetWorldToScreen([](const Vec3& p) { return Vec2(540 + p.x, 960 + p.z); });
    auto* probe = world.CreateObject("probe")->AddComponent<PointerProbe>();
    for (int i = 0; i < 5; ++i) world.Step(1.0 / 60.0);
    // Created during frame -1's set-up, the probe starts in frame 0 and updates from then on.
    EXPECT_EQ(probe->seen, (std::vector<std::string>{"0", "1 down held", "2 held", "3", "4"}));
    EXPECT_EQ(input->PointerPosition(), Vec2(540, 960));
}

}  // namespace
}  // namespace tether

// The boot object and its analytics reports, through the shipped boot and game scenes: the load of
// the game scene, the exact calls of every report at a given time since the scene load, the remote
// value, and the game scene played without the boot scene.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ShellScene.h"
#include "game/flow/GameController.h"
#include "game/flow/loader.h"
#include "platform/input/InputSystem.h"
#include "platform/services/EventAnalytics.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::shell;
using tether::testing::GameFixture;

namespace {

// Boots the shipped program flow and returns in the frame that loaded the game scene.
void Boot(GameFixture& game) {
    game.Load("Boot");
    ASSERT_TRUE(StepUntilScene(game, "Main"));
    ASSERT_NE(loader::INSTANCE.Get(), nullptr);
}

// Runs frames until `seconds` have passed since the game scene was loaded: whole frames of 1/60 s,
// then one shorter frame for what is left.
void StepToSceneTime(GameFixture& game, double seconds) {
    // The small addend keeps a product that lands a hair under a whole number from losing a frame.
    // For 3.49 s it is 209.4, so 209 frames run and about 0.0067 s is left for the short one.
    const int frames = static_cast<int>(std::floor(seconds * 60.0 + 1e-9));
    game.Step(frames);
    const double rest = seconds - frames / 60.0;
    // A remainder that is only rounding error gets no step: 2.5 s is exactly 150 frames.
    if (rest > 1e-9) game.world().Step(rest);
}

TEST(BootFlow, HeadlessRunReportsTheStartOfTheFirstLevel) {
    GameFixture game;
    game.Load("Boot");
    game.Step(600);
    EXPECT_EQ(game.world().currentSceneName(), "Main");
    // The journal is compared whole, so an extra, missing or reordered call fails the test. The
    // service is initialised before the first level start is reported.
    const std::vector<std::string> expected = {
        R"({"service":"events","call":"initialize"})",
        R"({"service":"publisher","call":"game_started","level":"0"})",
        R"({"service":"events","call":"custom","name":"level_started","payload":"levelNum=0;TimeInApp=0;"})",
        R"({"service":"events","call":"progression","status":"started","environment":"Levels","stage":"level_00"})",
    };
    EXPECT_EQ(game.analytics->lines, expected) << "nothing else happens in ten idle seconds";
}

TEST(BootFlow, LoadsTheGameSceneATenthOfASecondAfterBootAndStaysAcrossIt) {
    GameFixture game;
    // Starts from a rate other than 60, and with multi-touch checked to be on, so that the values
    // seen after the load are known to come from booting.
    game.world().SetTargetFrameRate(30);
    ASSERT_TRUE(game.input().multiTouchEnabled());
    game.Load("Boot");  // frame 0, at time 0
    ASSERT_NE(loader::INSTANCE.Get(), nullptr);
    // Keeps the boot object at hand so that its identity can be compared once the scene has
    // changed.
    Ref<loader> bridge = loader::INSTANCE;
    EXPECT_FALSE(game.input().multiTouchEnabled());
    EXPECT_EQ(game.world().targetFrameRate(), 60);
    // Frame 5 ends at 5/60 = 0.083 s, still short of the tenth of a second.
    for (int frame = 1; frame <= 5; ++frame) {
        game.Step();
        EXPECT_FALSE(game.world().sceneLoadPending()) << "frame " << frame;
    }
    game.Step();  // frame 6 ends at 0.1 s: the load is asked for
    EXPECT_TRUE(game.world().sceneLoadPending());
    EXPECT_EQ(game.world().currentSceneName(), "Boot");
    // A requested load is carried out in the following frame, which is why the scene name was
    // still "Boot" just above.
    game.Step();
    EXPECT_EQ(game.world().currentSceneName(), "Main");
    EXPECT_EQ(loader::INSTANCE.Get(), bridge.Get());
    // This looks up the object named "Boot", not the scene: it outlives the scene it came from,
    // while its neighbour the camera does not.
    EXPECT_NE(game.world().Find("Boot"), nullptr);
    EXPECT_EQ(game.world().Find("Boot Camera"), nullptr) << "the rest of the boot scene is unloaded";
}

TEST(BootFlow, TheBootObjectSurvivesEveryReloadAndInitialisesTheServiceOnce) {
    GameFixture game;
    Boot(game);
    Ref<loader> bridge = loader::INSTANCE;
    game.Step();
    for (int reload = 0; reload < 2; ++reload) {
        ASSERT_NE(GameController::Instance.Get(), nullptr);
        // Each Retry loads the game scene again. With the load made by Boot, two passes give the
        // three start reports expected below.
        GameController::Instance.Get()->Retry();
        game.Step(2);
        EXPECT_EQ(loader::INSTANCE.Get(), bridge.Get());
    }
    EXPECT_EQ(game.analytics->Count(AnalyticsCallKind::Initialize), 1);
    const auto started = CustomEvents(game, "level_started");
    ASSERT_EQ(started.size(), 3u) << "one start report per load of the game scene";
    for (const auto& s : started)
        EXPECT_EQ(s.payload, "levelNum=0;TimeInApp=0;") << "TimeInApp restarts with the scene";
}

// ---- the reports ----

struct ReportCase {
    // One direct call on the boot object and the journal it must leave. `sceneSeconds` is the time
    // since the game scene was loaded, which decides TimeInApp in the payload.
    const char* name;
    double sceneSeconds;
    std::function<void(loader&)> report;
    std::vector<std::string> lines;  // the journal lines of the report, in order
};

// GoogleTest finds this by argument type and shows the case's name in its messages instead of the
// bytes of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.name;
}

class Reports : public ::testing::TestWithParam<ReportCase> {};

// The journal is cleared after the time has been stepped, which drops the initialisation and the
// level start reported by the load itself. The comparison follows the call with no frame between,
// so a report has to be written at once.
TEST_P(Reports, SendTheirCallsInOrderWithTheFlattenedPayload) {
    const ReportCase& c = GetParam();
    GameFixture game;
    Boot(game);
    StepToSceneTime(game, c.sceneSeconds);
    game.analytics->Clear();
    c.report(*loader::INSTANCE.Get());
    EXPECT_EQ(game.analytics->lines, c.lines);
}

// The last two of the seven pairs in a step payload; the expected texts show them unchanged for
// both step cases.
const char* kStepPayloadTail = "missionType=Pulled A Car;missionName=Car pull;";

INSTANTIATE_TEST_SUITE_P(
    Cases, Reports,
    ::testing::Values(
        ReportCase{
            "LevelZeroStartedAfterFourTenths",
            0.4,
            [](loader& l) { l.LogLevelLevelStarted(0); },
            {R"({"service":"publisher","call":"game_started","level":"0"})",
             R"({"service":"events","call":"custom","name":"level_started","payload":"levelNum=0;TimeInApp=0;"})",
             R"({"service":"events","call":"progression","status":"started","environment":"Levels","stage":"level_00"})"}},
        ReportCase{
            "LevelThreeCompletedAtFortyTwoAndAHalf",
            42.5,
            [](loader& l) { l.LogLevelCompleteEvent(3); },
            {R"({"service":"publisher","call":"game_finished","completed":true,"score":3.0})",
             R"({"service":"events","call":"custom","name":"level_complete","payload":"levelNum=3;TimeInApp=42;"})",
             R"({"service":"events","call":"progression","status":"completed","environment":"Levels","stage":"level_03"})"}},
        ReportCase{
            "Level105Failed",
            10.0,
            [](loader& l) { l.LogLevelFailEvent(105); },
            {R"({"service":"publisher","call":"game_finished","completed":false,"score":105.0})",
             R"({"service":"events","call":"custom","name":"level_fail","payload":"levelNum=105;TimeInApp=10;"})",
             R"({"service":"events","call":"progression","status":"failed","environment":"Levels","stage":"level_0105"})"}},
        ReportCase{"StepEventHasSevenPairs",
                   10.0,
                   [](loader& l) { l.LogLevelStepEvent(4, 120); },
                   {std::string(R"({"service":"events","call":"custom","name":"level_step","payload":")") +
                    "levelNum=4;TimeInApp=10;score=120;levelCollection1=4;levelCollection2=4;" +
                    kStepPayloadTail + R"("})"}},
        ReportCase{"NegativeValuesKeepTheirSign",
                   1.0,
                   [](loader& l) { l.LogLevelStepEvent(-4, -120); },
                   {std::string(R"({"service":"events","call":"custom","name":"level_step","payload":")") +
                    "levelNum=-4;TimeInApp=1;score=-120;levelCollection1=-4;levelCollection2=-4;" +
                    kStepPayloadTail + R"("})"}},
        ReportCase{
            "RestartHasNoPublisherOrProgressionCall",
            0.2,
            [](loader& l) { l.LogLevelRestartedEvent(7); },
            {R"({"service":"events","call":"custom","name":"level_restart","payload":"levelNum=7;TimeInApp=0;"})"}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

// A scene time and the whole number of seconds that a report made at that moment must carry.
struct TimeCase {
    const char* name;
    double sceneSeconds;
    int timeInApp;
};

void PrintTo(const TimeCase& c, std::ostream* os) {
    *os << c.name;
}

class TimeInApp : public ::testing::TestWithParam<TimeCase> {};

// Seconds since the scene load to the nearest integer, a tie going to the even neighbour.
TEST_P(TimeInApp, RoundsTheSceneTimeToNearestWithTiesToEven) {
    const TimeCase& c = GetParam();
    GameFixture game;
    Boot(game);
    StepToSceneTime(game, c.sceneSeconds);
    game.analytics->Clear();
    // The restart report suits this test because it is a single custom event, with no publisher or
    // progression call beside it.
    loader::INSTANCE.Get()->LogLevelRestartedEvent(1);
    const auto restarts = CustomEvents(game, "level_restart");
    ASSERT_EQ(restarts.size(), 1u);
    EXPECT_EQ(restarts[0].payload, "levelNum=1;TimeInApp=" + std::to_string(c.timeInApp) + ";");
}

INSTANTIATE_TEST_SUITE_P(Cases, TimeInApp,
                         ::testing::Values(TimeCase{"TwoAndAHalfGivesTwo", 2.5, 2},
                                           TimeCase{"ThreeAndAHalfGivesFour", 3.5, 4},
                                           TimeCase{"ThreePointFourNineGivesThree", 3.49, 3},
                                           TimeCase{"ThreePointFiveOneGivesFour", 3.51, 4},
                                           TimeCase{"OneAndAHalfGivesTwo", 1.5, 2}),
                         [](const ::testing::TestParamInfo<TimeCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- the remote value ----

struct RemoteCase {
    // `delivered` is the remote configuration as key and value pairs, `returned` the text the
    // lookup yields, and `value` the number the game keeps from it. The two differ when the text
    // is not a number.
    const char* name;
    std::vector<std::pair<std::string, std::string>> delivered;
    std::string returned;  // what the service answers for "range"
    float value;
};

void PrintTo(const RemoteCase& c, std::ostream* os) {
    *os << c.name;
}

class RemoteValue : public ::testing::TestWithParam<RemoteCase> {};

// Follows one value from the service to the game: PrepareRemoteEvents subscribes,
// ApplyRemoteConfig notifies the subscriber, and that looks up "range" and stores the result in
// the static REMOTE_FLOAT_VALUE. Until something subscribes, the count of subscribers is 0.
TEST_P(RemoteValue, EachUpdateReadsRangeWithDefaultZeroAndKeepsTheNumberOrZero) {
    const RemoteCase& c = GetParam();
    loader::REMOTE_FLOAT_VALUE = 9;  // left over from an earlier run of the process
    GameFixture game;
    Boot(game);
    EXPECT_EQ(loader::REMOTE_FLOAT_VALUE, 0.0f) << "reset when the boot object is created";
    auto* events = game.world().GetSystem<EventAnalytics>();
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->RemoteConfigSubscriberCount(), 0u) << "no game class prepares the remote events";
    loader::INSTANCE.Get()->PrepareRemoteEvents();
    EXPECT_EQ(events->RemoteConfigSubscriberCount(), 1u);
    // Plants a wrong value again, now after the reset. Without it the cases that expect 0 would
    // pass even if the update wrote nothing.
    loader::REMOTE_FLOAT_VALUE = 9;
    game.analytics->Clear();
    events->ApplyRemoteConfig(c.delivered);
    EXPECT_FLOAT_EQ(loader::REMOTE_FLOAT_VALUE, c.value);
    const auto lookups = game.analytics->Of(AnalyticsCallKind::RemoteValue);
    // One update makes exactly one lookup, and its default is the text "0.0", not a number.
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0].key, "range");
    EXPECT_EQ(lookups[0].defaultValue, "0.0");
    EXPECT_EQ(lookups[0].value, c.returned);
}

// The whole text has to be a number: "2.5km" comes back from the service unchanged, yet the game
// keeps 0 rather than 2.5. When only "speed" is delivered, the lookup answers with its default.
INSTANTIATE_TEST_SUITE_P(
    Cases, RemoteValue,
    ::testing::Values(RemoteCase{"Letters", {{"range", "abc"}}, "abc", 0.0f},
                      // Letters that a number parser might take for a value are still letters.
                      RemoteCase{"LettersNan", {{"range", "nan"}}, "nan", 0.0f},
                      RemoteCase{"LettersInfinity", {{"range", "infinity"}}, "infinity", 0.0f},
                      RemoteCase{"AbsentGivesTheDefault", {{"speed", "3"}}, "0.0", 0.0f},
                      RemoteCase{"Number", {{"range", "1.25"}}, "1.25", 1.25f},
                      RemoteCase{"Negative", {{"range", "-0.5"}}, "-0.5", -0.5f},
                      RemoteCase{"NumberWithTrailingLetters", {{"range", "2.5km"}}, "2.5km", 0.0f}),
    [](const ::testing::TestParamInfo<RemoteCase>& info) { return std::string(info.param.name); });

// ---- without the boot scene ----

TEST(WithoutBoot, TheGameScenePlaysToCompletionWithNoAnalytics) {
    // Loading "Main" directly creates no boot object, so `loader::INSTANCE` is null and the game
    // has to play on without it.
    GameFixture game;
    game.Load("Main");
    game.Step();
    EXPECT_EQ(loader::INSTANCE.Get(), nullptr);
    game.TapGround(0, 0);  // the first level's one-tap solution
    // Stops as soon as the completion screen shows and gives up after 480 frames, which is 8 s;
    // the check below then fails instead of the test hanging.
    for (int i = 0; i < 8 * 60 && KitScreen() != UiFlowKit::Screen::LevelComplete; ++i) game.Step();
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::LevelComplete);
    // The stored level moves from 0 to 1 on completion. The default of -1 tells a missing key from
    // a stored 0.
    EXPECT_EQ(game.store().GetInt("LEVEL", -1), 1);
    // Looks at the recorded calls after a full level, where a run with the boot object would have
    // reported a start and a completion.
    EXPECT_TRUE(game.analytics->calls.empty());
}

TEST(WithoutBoot, TheGameSceneFailsWithNoAnalytics) {
    GameFixture game;
    game.Load("Main");
    game.Step();
    GameController* gc = GameController::Instance.Get();
    ASSERT_NE(gc, nullptr);
    while (gc->movesCount > 0) gc->DecrementMoves();
    // The moves were used up through the controller without a tap, and the game-over screen is
    // looked for only after these 2.2 s of frames.
    game.StepSeconds(2.2);
    EXPECT_EQ(KitScreen(), UiFlowKit::Screen::GameOver);
    EXPECT_TRUE(game.analytics->calls.empty());
}

}  // namespace

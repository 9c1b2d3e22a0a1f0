// The UI flow kit: its screens, events and requests, the coin purse and the settings toggles, played
// through scripted touches in a headless world whose scene is loaded and reloaded by name.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/core/Log.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiStyle.h"
#include "support/TempFolder.h"

namespace tether {
namespace {

namespace fs = std::filesystem;
using test::Listener;

// Each test starts with a headless world whose "Main" scene holds one kit, already past its first
// frame. The kit's events are static, so the fixture listens to them from an object outside the
// scene and turns them into counters and a list of stars. Tests drive the kit through its static
// requests or through touches at the centres of its buttons, then compare its screens with those
// counts.
class UiFlowKitTest : public test::UiWorldTest {
  protected:
    void SetUp() override {
        UiWorldTest::SetUp();
        // A listener that survives reloads, subscribed before the first scene exists.
        GameObject* keeper = world.CreateObject("Keeper");
        // The next-level test expects gameScreens to reach 2 after a reload, so the subscriptions'
        // owner has to live through that load.
        world.KeepAcrossLoads(keeper);
        hub = keeper->AddComponent<Listener>();
        UiFlowKit::OnGameScreenShown.Subscribe(hub, [this] { ++gameScreens; });
        UiFlowKit::OnLevelCompleteScreenShown.Subscribe(
            hub, [this](int stars) { completeScreens.push_back(stars); });
        UiFlowKit::OnNextLevel.Subscribe(hub, [this] { ++nextLevels; });
        // The builder runs on every load of "Main", so builds tells a reload (2) from a scene that
        // merely kept running (1).
        world.RegisterScene("Main", [this](World& w) {
            ++builds;
            w.CreateObject("UiKit")->AddComponent<UiFlowKit>();
            return true;
        });
        // The load and one frame let the kit start, so every test begins with the game screen up
        // and gameScreens at 1.
        world.LoadScene("Main");
        Frame();
    }
    // The events are static and outlive this fixture, while their callbacks capture `this`. Left
    // subscribed, they would call into a destroyed fixture during the next test.
    void TearDown() override {
        UiFlowKit::OnGameScreenShown.Clear();
        UiFlowKit::OnLevelCompleteScreenShown.Clear();
        UiFlowKit::OnNextLevel.Clear();
    }
    // Looked up afresh on each call, because a reload replaces the kit and a pointer kept from
    // before it would dangle.
    UiFlowKit* Kit() const { return UiFlowKit::Instance(); }

    Listener* hub = nullptr;
    int builds = 0;
    int gameScreens = 0;
    int nextLevels = 0;
    // The star counts carried by the event, in order: the number shown, not the number requested.
    std::vector<int> completeScreens;
};

TEST_F(UiFlowKitTest, TheGameScreenShowsWhenTheKitStartsAndRaisesItsEvent) {
    ASSERT_NE(Kit(), nullptr);
    EXPECT_EQ(gameScreens, 1);
    EXPECT_EQ(Kit()->screen(), UiFlowKit::Screen::Game);
    EXPECT_TRUE(UiFlowKit::IsGameScreenShown());
    EXPECT_TRUE(Kit()->gameScreen()->activeInHierarchy());
    EXPECT_FALSE(Kit()->levelCompleteScreen()->activeInHierarchy());
    EXPECT_FALSE(Kit()->gameOverScreen()->activeInHierarchy());
    Frame(3);
    EXPECT_EQ(gameScreens, 1);  // once per showing, not per frame
}

TEST_F(UiFlowKitTest, TheLevelCompleteRequestShowsTheStarsAndRaisesTheScreenEvent) {
    // The kit registers its own handlers when it starts; no test code has set one here.
    ASSERT_TRUE(UiFlowKit::HasLevelCompleteHandler());
    struct Case {
        int requested, shown;
    };
    // The cases run on the same kit without going back to the game screen, so each request must
    // raise the event again and repaint all the stars: going from 3 to 2 has to empty star 2.
    // Counts outside the range are clamped, 7 to 3 and -1 to 0.
    for (Case c : {Case{3, 3}, Case{2, 2}, Case{0, 0}, Case{7, 3}, Case{-1, 0}}) {
        SCOPED_TRACE(c.requested);
        // Cleared per case, so that the comparison below also proves exactly one event per
        // request.
        completeScreens.clear();
        UiFlowKit::RequestLevelComplete(c.requested);
        EXPECT_EQ(Kit()->screen(), UiFlowKit::Screen::LevelComplete);
        EXPECT_TRUE(Kit()->levelCompleteScreen()->activeInHierarchy());
        EXPECT_FALSE(Kit()->gameScreen()->activeInHierarchy());
        EXPECT_FALSE(UiFlowKit::IsGameScreenShown());
        EXPECT_EQ(completeScreens, std::vector<int>{c.shown});
        for (int i = 0; i < UiFlowKit::kMaxStars; ++i)
            EXPECT_EQ(Kit()->star(i)->color, i < c.shown ? ui_style::kGold : ui_style::kStarEmpty)
                << "star " << i;
    }
}

TEST_F(UiFlowKitTest, TheNextLevelButtonReloadsTheCurrentSceneAndNeverRaisesTheNextLevelEvent) {
    UiFlowKit::RequestLevelComplete(3);
    // A Ref turns false when its object is destroyed, which a raw pointer could not show after the
    // reload.
    Ref<UiFlowKit> first = Kit();
    // Taken before the reload, since the button goes with the old scene and the lift needs the
    // same point.
    const Vec2 next = CenterOf(Kit()->nextButton());
    Down(next);
    EXPECT_EQ(input->TouchCount(), 0);  // the game never sees the tap
    // Pressing alone must not reload; the click needs the lift.
    EXPECT_EQ(builds, 1);
    // The click comes in the input phase of the lift's frame, so the reload happens in that frame.
    Up(next);
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(world.currentSceneName(), "Main");
    EXPECT_FALSE(first);  // the old scene's kit went with its scene
    ASSERT_NE(Kit(), nullptr);
    EXPECT_EQ(Kit()->screen(), UiFlowKit::Screen::Game);
    // One showing from SetUp and one from the reloaded kit.
    EXPECT_EQ(gameScreens, 2);
    EXPECT_EQ(nextLevels, 0);
}

TEST_F(UiFlowKitTest, TheGameOverRetryCallsTheRegisteredRetry) {
    ASSERT_TRUE(UiFlowKit::HasGameOverHandler());
    // A handler is registered together with an owning component, and lives only as long as that
    // owner.
    Listener* game = world.CreateObject("Game")->AddComponent<Listener>();
    int retries = 0;
    UiFlowKit::SetRetryHandler(game, [&] { ++retries; });
    UiFlowKit::RequestGameOver();
    EXPECT_EQ(Kit()->screen(), UiFlowKit::Screen::GameOver);
    EXPECT_TRUE(Kit()->gameOverScreen()->activeInHierarchy());
    // The emblem's number says what it counts, in words beneath it.
    const Transform* panel = Kit()->gameOverScreen()->transform().Find("Panel");
    ASSERT_NE(panel, nullptr);
    const Transform* number = panel->Find("Emblem/EmblemText");
    const Transform* caption = panel->Find("EmblemCaption");
    ASSERT_TRUE(number && caption);
    EXPECT_EQ(number->gameObject().GetComponent<Text>()->text(), "0");
    EXPECT_EQ(caption->gameObject().GetComponent<Text>()->text(), "MOVES LEFT");
    // Screen y grows upwards here, so the caption lies beneath the number when its top edge is
    // lower than the number's bottom edge.
    EXPECT_LT(caption->gameObject().GetComponent<RectTransform>()->ScreenRect().max.y,
              number->gameObject().GetComponent<RectTransform>()->ScreenRect().min.y);
    // Tap counts the frames in which the game saw a touch; 0 means the UI kept both the press and
    // the lift.
    EXPECT_EQ(Tap(CenterOf(Kit()->retryButton())), 0);
    EXPECT_EQ(retries, 1);
    Frame();
    EXPECT_EQ(builds, 1);  // reloading is the retry's business, not the kit's
    EXPECT_TRUE(completeScreens.empty());
}

TEST_F(UiFlowKitTest, RetryWithoutARegisteredRetryReloadsTheScene) {
    Listener* game = world.CreateObject("Game")->AddComponent<Listener>();
    UiFlowKit::SetRetryHandler(game, [] {});
    // Destruction takes effect at the end of the frame, hence the Frame() before the handler is
    // checked.
    world.Destroy(&game->gameObject());  // the handler ends with its owner
    Frame();
    EXPECT_FALSE(UiFlowKit::HasRetryHandler());
    UiFlowKit::RequestGameOver();
    // Created before the tap, so that the message logged by the click is caught.
    RecordingLogSink log;
    Tap(CenterOf(Kit()->retryButton()));
    Frame();
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(log.Contains("no retry handler"));
}

TEST_F(UiFlowKitTest, RequestsHaveNoHandlerOnceTheKitIsGone) {
    world.Destroy(&Kit()->gameObject());
    Frame();
    EXPECT_EQ(Kit(), nullptr);
    EXPECT_FALSE(UiFlowKit::HasLevelCompleteHandler());
    EXPECT_FALSE(UiFlowKit::HasGameOverHandler());
    RecordingLogSink log;
    UiFlowKit::RequestLevelComplete(3);
    UiFlowKit::RequestGameOver();
    UiFlowKit::AddCoins(50);
    // One line for each of the three calls: without a kit, a request or a coin change is logged
    // and dropped, not kept for a later kit.
    EXPECT_EQ(log.lines.size(), 3u);
    EXPECT_TRUE(completeScreens.empty());
    EXPECT_EQ(UiFlowKit::Coins(), 0);
}

TEST_F(UiFlowKitTest, AHandlerCanBeReplacedAndUnregistered) {
    Listener* other = world.CreateObject("Other")->AddComponent<Listener>();
    int seen = -1;
    // Setting a handler replaces the kit's own, so the request reaches only the new one and the
    // kit stays on its game screen.
    UiFlowKit::SetLevelCompleteHandler(other, [&](int stars) { seen = stars; });
    UiFlowKit::RequestLevelComplete(2);
    EXPECT_EQ(seen, 2);
    EXPECT_EQ(Kit()->screen(), UiFlowKit::Screen::Game);
    // An empty function unregisters the handler; the kit's earlier one does not come back.
    UiFlowKit::SetLevelCompleteHandler(other, {});
    EXPECT_FALSE(UiFlowKit::HasLevelCompleteHandler());
    // A handler without an owner does not count as registered, even though its function is valid.
    UiFlowKit::SetGameOverHandler(nullptr, [] {});
    EXPECT_FALSE(UiFlowKit::HasGameOverHandler());
}

TEST_F(UiFlowKitTest, CoinsAreShownAndStayWithinRange) {
    UiFlowKit::AddCoins(50);
    UiFlowKit::AddCoins(25);
    EXPECT_EQ(UiFlowKit::Coins(), 75);
    EXPECT_EQ(Kit()->coinsLabel()->text(), "75");
    // 75 - 100 would be -25; the purse stops at 0.
    UiFlowKit::AddCoins(-100);
    EXPECT_EQ(UiFlowKit::Coins(), 0);
    // From 0 the first addition lands exactly on INT_MAX. The second must saturate there, as plain
    // int addition would overflow, which is undefined behaviour.
    UiFlowKit::AddCoins(INT_MAX);
    UiFlowKit::AddCoins(INT_MAX);
    EXPECT_EQ(UiFlowKit::Coins(), INT_MAX);
    EXPECT_EQ(Kit()->coinsLabel()->text(), std::to_string(INT_MAX));
}

TEST_F(UiFlowKitTest, DestroyAllChildrenDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    GameObject* parent = world.CreateObject("Labels");
    // Refs, so the test can still ask about the children after they are destroyed.
    std::vector<Ref<GameObject>> children;
    for (int i = 0; i < 3; ++i)
        children.emplace_back(world.CreateObject("L" + std::to_string(i), &parent->transform()));
    // Only direct children are detached; this one stays under L1 and must be destroyed along with
    // it.
    Ref<GameObject> grandChild = world.CreateObject("Inner", &children[1]->transform());
    UiFlowKit::DestroyAllChildren(parent->transform());
    EXPECT_EQ(parent->transform().childCount(), 0u);
    EXPECT_TRUE(children[0]);  // still there until the frame ends
    EXPECT_EQ(children[0]->transform().parent(), nullptr);
    Frame();
    for (const auto& c : children) EXPECT_FALSE(c);
    EXPECT_FALSE(grandChild);
    EXPECT_TRUE(Ref<GameObject>(parent));
    UiFlowKit::DestroyAllChildren(parent->transform());  // nothing to do
    EXPECT_EQ(parent->transform().childCount(), 0u);
}

TEST_F(UiFlowKitTest, SettingsTogglesSwitchSoundAndHapticsWithoutTouchingTheGame) {
    std::vector<bool> sound, haptics;
    ui->settings().SetSoundListener([&](bool on) { sound.push_back(on); });
    ui->settings().SetHapticsListener([&](bool on) { haptics.push_back(on); });
    EXPECT_EQ(sound, std::vector<bool>{true});  // told the current value at once
    EXPECT_EQ(Tap(CenterOf(Kit()->soundToggle())), 0);
    EXPECT_FALSE(ui->settings().soundOn());
    EXPECT_TRUE(ui->settings().hapticsOn());
    EXPECT_EQ(Kit()->soundToggle()->GetComponent<Image>()->color, ui_style::kToggleOff);
    EXPECT_EQ(Tap(CenterOf(Kit()->hapticsToggle())), 0);
    EXPECT_EQ(Tap(CenterOf(Kit()->soundToggle())), 0);
    // The values run: true on registering, false after the first tap, true after the second. The
    // outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(sound, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(haptics, (std::vector<bool>{true, false}));
    EXPECT_EQ(Kit()->soundToggle()->GetComponent<Image>()->color, ui_style::kToggleOn);
    // Both icons are drawn, not glyphs: a phone and its buzz marks; a speaker (a box, a cone and two
    // waves of seven bars each), not a note, which would say "music". They dim with their toggles.
    auto partsOf = [](const Button* toggle) {
        std::vector<Image*> parts;
        const Transform& face = toggle->transform();
        for (size_t i = 0; i < face.childCount(); ++i)
            if (face.GetChild(i)->gameObject().name() == "IconPart")
                parts.push_back(face.GetChild(i)->gameObject().GetComponent<Image>());
        return parts;
    };
    const std::vector<Image*> parts = partsOf(Kit()->hapticsToggle());
    ASSERT_EQ(parts.size(), 5u);
    const std::vector<Image*> speaker = partsOf(Kit()->soundToggle());
    // A box and a cone, plus two waves of seven bars: 16 parts.
    ASSERT_EQ(speaker.size(), 2u + 2 * 7);
    EXPECT_EQ(speaker[0]->shape, ImageShape::Rectangle);
    EXPECT_EQ(speaker[1]->shape, ImageShape::Triangle);
    // The text child still exists on each toggle but stays empty, since the drawn parts replace
    // the glyph.
    for (const Button* toggle : {Kit()->soundToggle(), Kit()->hapticsToggle(), Kit()->symbolsToggle()})
        EXPECT_EQ(toggle->transform().Find("Icon")->gameObject().GetComponent<Text>()->text(), "")
            << toggle->gameObject().name();
    for (const Image* part : parts) EXPECT_EQ(part->color, ui_style::kToggleOffIcon) << "haptics are off";
    for (const Image* part : speaker) EXPECT_EQ(part->color, ui_style::kInk) << "sound is on";
    EXPECT_EQ(Tap(CenterOf(Kit()->hapticsToggle())), 0);
    for (const Image* part : parts) EXPECT_EQ(part->color, ui_style::kInk) << "haptics are on again";
    EXPECT_EQ(Tap(CenterOf(Kit()->soundToggle())), 0);
    for (const Image* part : speaker) EXPECT_EQ(part->color, ui_style::kToggleOffIcon) << "sound is off";
    // Sound is put back on, so the last check can tell an ignored tap (still on) from one that
    // toggled it.
    EXPECT_EQ(Tap(CenterOf(Kit()->soundToggle())), 0);
    // The toggles sit on the game screen only.
    UiFlowKit::RequestGameOver();
    // With the game screen hidden, the toggle no longer takes the touch: the game sees it in both
    // frames, the press and the lift, and the setting stays as it was.
    EXPECT_EQ(Tap(CenterOf(Kit()->soundToggle())), 2);
    EXPECT_TRUE(ui->settings().soundOn());
}

TEST_F(UiFlowKitTest, SymbolsToggleTellsEverySymbolAndLooksLikeTheOtherToggles) {
    std::vector<bool> heard;
    // Unlike the sound and haptics listeners above, this subscription does not report the current
    // value at once, so `heard` starts empty.
    ui->settings().onSymbolsChanged.Subscribe(hub, [&](bool on) { heard.push_back(on); });
    Button* toggle = Kit()->symbolsToggle();
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(ui->settings().symbolsOn()) << "on by default";
    // It sits in the row beside the other two, not over them.
    const UiRect r = toggle->GetComponent<RectTransform>()->ScreenRect();
    for (const Button* other : {Kit()->soundToggle(), Kit()->hapticsToggle()}) {
        const UiRect o = other->GetComponent<RectTransform>()->ScreenRect();
        // The rectangles are apart when one ends before the other begins; touching edges are
        // allowed.
        EXPECT_TRUE(r.min.x >= o.max.x || r.max.x <= o.min.x) << other->gameObject().name();
        EXPECT_NEAR(r.center().y, o.center().y, 0.5f);
    }
    std::vector<Image*> parts;
    const Transform& face = toggle->transform();
    for (size_t i = 0; i < face.childCount(); ++i)
        if (face.GetChild(i)->gameObject().name() == "IconPart")
            parts.push_back(face.GetChild(i)->gameObject().GetComponent<Image>());
    ASSERT_EQ(parts.size(), 3u) << "a triangle over a circle and a square";
    // The strike is found even while hidden, and is active only while symbols are off.
    const GameObject* strike = face.Find("Strike") ? &face.Find("Strike")->gameObject() : nullptr;
    ASSERT_NE(strike, nullptr);

    EXPECT_EQ(Tap(CenterOf(toggle)), 0) << "the game never sees the tap";
    EXPECT_FALSE(ui->settings().symbolsOn());
    EXPECT_TRUE(ui->settings().soundOn());
    EXPECT_TRUE(ui->settings().hapticsOn());
    EXPECT_EQ(toggle->GetComponent<Image>()->color, ui_style::kToggleOff);
    for (const Image* part : parts) EXPECT_EQ(part->color, ui_style::kToggleOffIcon);
    EXPECT_TRUE(strike->activeSelf());
    EXPECT_EQ(Tap(CenterOf(toggle)), 0);
    EXPECT_TRUE(ui->settings().symbolsOn());
    EXPECT_EQ(toggle->GetComponent<Image>()->color, ui_style::kToggleOn);
    for (const Image* part : parts) EXPECT_EQ(part->color, ui_style::kInk);
    EXPECT_FALSE(strike->activeSelf());
    ui->settings().SetSymbolsOn(true);  // no change, no news
    // The two taps give false and true; a third entry would mean that setting the same value again
    // was announced.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
}

// One run of the game: a world with a save store in `folder` and a scene holding the kit.
struct GameRun {
    explicit GameRun(const std::string& folder) : store(SaveStore::Open(folder)) {
        world.AddSystem(std::make_unique<InputSystem>());
        ui = UiSystem::Install(world, test::FontsFolder());
        // Attached before the scene loads, so that the kit finds the saved coins when it starts.
        ui->SetSaveStore(&store);
        world.RegisterScene("Main", [](World& w) {
            w.CreateObject("UiKit")->AddComponent<UiFlowKit>();
            return true;
        });
        world.LoadScene("Main");
        world.Step(1.0 / 60);
    }
    // Members are destroyed in reverse order of declaration, so the store must stay declared above
    // the world.
    SaveStore store;  // outlives the world and its UiSystem
    World world;
    UiSystem* ui = nullptr;
};

TEST(UiFlowKitSaveTest, CoinsAndSettingsAreKeptAcrossARestart) {
    test::TempFolder folder{"tether_ui"};
    ASSERT_FALSE(folder.path.empty());
    {
        // The scope ends the first run, its world and its store, before the same folder is opened
        // again.
        GameRun run(folder.path);
        // A store that kept nothing on disk would make the restart below meaningless.
        ASSERT_TRUE(run.store.IsPersistent());
        EXPECT_EQ(UiFlowKit::Coins(), 0);
        UiFlowKit::AddCoins(50);
        UiFlowKit::AddCoins(50);
        run.ui->settings().SetHapticsOn(false);
        // The default of -1 tells a missing key from a stored 0, which matters for the two
        // settings below. The values are already in the store here, before any shutdown.
        EXPECT_EQ(run.store.GetInt(UiFlowKit::kCoinsKey, -1), 100);
        EXPECT_EQ(run.store.GetInt(UiSettings::kHapticsKey, -1), 0);
        EXPECT_TRUE(run.ui->settings().symbolsOn()) << "symbols are on in a fresh data folder";
        run.ui->settings().SetSymbolsOn(false);
        EXPECT_EQ(run.store.GetInt(UiSettings::kSymbolsKey, -1), 0);
    }
    GameRun again(folder.path);
    EXPECT_EQ(UiFlowKit::Coins(), 100);
    EXPECT_EQ(UiFlowKit::Instance()->coinsLabel()->text(), "100");
    EXPECT_FALSE(again.ui->settings().hapticsOn());
    EXPECT_TRUE(again.ui->settings().soundOn());
    EXPECT_FALSE(again.ui->settings().symbolsOn()) << "the symbols stay hidden after a restart";
    EXPECT_EQ(UiFlowKit::Instance()->symbolsToggle()->GetComponent<Image>()->color, ui_style::kToggleOff);
    // Starts at true, so only the listener being told the loaded value on registering can make it
    // false.
    bool told = true;
    again.ui->settings().SetHapticsListener([&](bool on) { told = on; });
    EXPECT_FALSE(told);
    // A corrupt purse value never shows as negative coins.
    again.store.SetInt(UiFlowKit::kCoinsKey, -40);
    // The value was written behind the running kit's back; loading the scene again makes a new kit
    // read it, and -40 becomes 0.
    again.world.LoadScene("Main");
    again.world.Step(1.0 / 60);
    EXPECT_EQ(UiFlowKit::Coins(), 0);
}

}  // namespace
}  // namespace tether

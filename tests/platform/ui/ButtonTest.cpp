// Taps on buttons through scripted touches: what clicks, what the game still sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiBuilder.h"

namespace tether {
namespace {

using test::Listener;

// Each case starts with one 200x100 button, Play, centred at (540, 960), so it covers x 440 to 640
// and y 910 to 1010; the touch points in the cases are chosen against those bounds. Every click on
// a button from MakeButton adds its name to `clicks`, so the vector shows both which buttons fired
// and in what order.
class ButtonTest : public test::UiWorldTest {
  protected:
    // The order matters: the base SetUp runs first, and MakeButton reads both `canvas` and
    // `owner`, so the button comes last.
    void SetUp() override {
        UiWorldTest::SetUp();
        canvas = CreateCanvas(world, "Canvas", nullptr, 0);
        owner = world.CreateObject("Owner")->AddComponent<Listener>();
        button = MakeButton("Play", {540, 960});
    }
    // Buttons go on the fixture's canvas unless `on` names another one. `name` also serves as the
    // label.
    Button* MakeButton(const char* name, Vec2 centre, Canvas* on = nullptr) {
        Button* b = CreateButton(world, name, &(on ? on : canvas)->transform(), name, Color(0, 0.5f, 1),
                                 Color::White(), {200, 100}, 40);
        // Anchored at the bottom-left corner, the position is the button's lower-left corner,
        // hence the half size taken from the centre: (540, 960) gives (440, 910).
        RectOf(*b).Place({0, 0}, centre - Vec2(100, 50), {200, 100});
        // The lambda keeps the `name` pointer and not a copy of the text, so callers must pass a
        // string that outlives the button, such as a literal. `owner` bounds the listener's life.
        b->AddListener(owner, [this, name] { clicks.push_back(name); });
        return b;
    }

    Canvas* canvas = nullptr;
    Listener* owner = nullptr;
    Button* button = nullptr;
    std::vector<std::string> clicks;
};

TEST_F(ButtonTest, ATapOnAButtonClicksItAndNeverReachesTheGame) {
    EXPECT_EQ(Tap({540, 960}), 0);
    // (640, 1010) is the exact top-right corner: 540 + 100 and 960 + 50.
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});
    // The border belongs to the button.
    EXPECT_EQ(Tap({640, 1010}), 0);
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(ButtonTest, ATouchThatBeginsOffEveryButtonBelongsToTheGame) {
    // (100, 100) lies outside Play, so the touch is the game's from its first frame and stays so
    // wherever it moves later.
    Down({100, 100});
    EXPECT_EQ(input->TouchCount(), 1);
    // Sliding onto the button and lifting there is not a tap on it.
    Move({540, 960});
    EXPECT_EQ(input->TouchCount(), 1);
    Up({540, 960});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ButtonTest, OnlyATouchThatEndsInsideClicks) {
    Down({540, 960});
    EXPECT_TRUE(button->pressed());
    // x = 900 is well past the button's right edge at 640.
    Move({900, 960});
    EXPECT_FALSE(button->pressed());    // shown released while the finger is outside
    EXPECT_EQ(input->TouchCount(), 0);  // still the UI's touch
    Up({900, 960});
    EXPECT_TRUE(clicks.empty());

    // Out and back in again: a click.
    Down({540, 960});
    Move({900, 960});
    Move({560, 970});
    EXPECT_TRUE(button->pressed());
    Up({560, 970});
    EXPECT_EQ(clicks, std::vector<std::string>{"Play"});

    // A cancelled touch never clicks.
    Down({540, 960});
    // The cancel names finger 1, the finger that Down pressed with. It is queued by hand because
    // it has to end the touch without an Up.
    input->QueueEvent(InputEvent::Cancel(1, {540, 960}));
    Frame();
    Frame();
    // The one click left is from the out-and-back touch above; the cancelled touch added none.
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_FALSE(button->pressed());
}

TEST_F(ButtonTest, TheTopMostButtonTakesTheTap) {
    // Along x the buttons cover: Under 300 to 500, Play 440 to 640, Over 500 to 700, Modal 600 to
    // 800. Each tap below hits exactly two of them, so the result depends on drawing order alone.
    Button* over = MakeButton("Over", {600, 960});  // later sibling: drawn on top
    Canvas* top = CreateCanvas(world, "Top", nullptr, 5);
    Button* modal = MakeButton("Modal", {700, 960}, top);
    Canvas* bottom = CreateCanvas(world, "Bottom", nullptr, -5);
    MakeButton("Under", {400, 960}, bottom);
    Tap({560, 960});  // Play and Over overlap here
    Tap({680, 960});  // Over and Modal overlap here
    Tap({450, 960});  // Play over Under (the canvas with the lower sorting order is below)
    EXPECT_EQ(clicks, (std::vector<std::string>{"Over", "Modal", "Play"}));
    // ButtonAt must agree with the taps: x = 750 is inside Modal only, while x = 520 is inside
    // both Play and Over and gives the later sibling.
    EXPECT_EQ(ui->ButtonAt(world, {750, 960}), modal);
    EXPECT_EQ(ui->ButtonAt(world, {520, 960}), over);
}

TEST_F(ButtonTest, ButtonsThatTakeNoTapsLeaveTheTouchToTheGame) {
    struct Case {
        const char* name;
        std::function<void()> disable;
        std::function<void()> restore;
    };
    // The cases share one button and canvas, so each `restore` must undo its `disable` exactly, or
    // the next case starts from a broken state.
    const Case cases[] = {
        {"not interactable", [&] { button->interactable = false; }, [&] { button->interactable = true; }},
        {"switched off", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
        {"object inactive", [&] { button->gameObject().SetActive(false); },
         [&] { button->gameObject().SetActive(true); }},
        {"canvas inactive", [&] { canvas->gameObject().SetActive(false); },
         [&] { canvas->gameObject().SetActive(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.disable();
        // A tap the game sees counts 2 here, against 0 for one that the button takes.
        EXPECT_EQ(Tap({540, 960}), 2);
        EXPECT_TRUE(clicks.empty());
        c.restore();
        // The second tap shows that the button works again after being restored, so the silence
        // before it came from the disabled state.
        EXPECT_EQ(Tap({540, 960}), 0);
        EXPECT_EQ(clicks.size(), 1u);
        clicks.clear();
    }
}

TEST_F(ButtonTest, AButtonSwitchedOffWhileHeldDoesNotClickAndTheTouchStaysTheUis) {
    Down({540, 960});
    // Whose touch it is was settled at the press; whether it clicks is settled at the release,
    // when the button no longer takes taps.
    button->interactable = false;
    Up({540, 960});
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(input->TouchCount(), 0);
}

TEST_F(ButtonTest, ListenersEndWithTheirOwnersAndCanBeRemoved) {
    Listener* other = world.CreateObject("Other")->AddComponent<Listener>();
    int otherClicks = 0;
    // The token names this one subscription, so removing it leaves the listener of `owner` in
    // place.
    const SubscriptionToken token = button->AddListener(other, [&] { ++otherClicks; });
    Tap({540, 960});
    EXPECT_EQ(otherClicks, 1);
    button->RemoveListener(token);
    Tap({540, 960});
    EXPECT_EQ(otherClicks, 1);

    button->AddListener(other, [&] { ++otherClicks; });
    // Here the listener is not removed by hand: destroying its owner has to end it. The frame runs
    // before the tap so that the tap comes after the destruction.
    world.Destroy(&other->gameObject());
    Frame();
    Tap({540, 960});
    EXPECT_EQ(otherClicks, 1);
    EXPECT_EQ(clicks.size(), 3u);  // the first owner's listener heard all three
    EXPECT_EQ(button->listenerCount(), 1u);
}

TEST_F(ButtonTest, TwoFingersPressTwoButtonsIndependently) {
    Button* right = MakeButton("Right", {900, 300});
    // Both presses are queued before a single frame, so the two fingers go down in the same step,
    // each with its own id.
    input->QueueEvent(InputEvent::Down(1, {540, 960}));
    input->QueueEvent(InputEvent::Down(2, {900, 300}));
    Frame();
    EXPECT_TRUE(button->pressed());
    EXPECT_TRUE(right->pressed());
    // The second argument is the finger id. Lifting finger 2 must click Right and leave finger 1
    // holding Play.
    Up({900, 300}, 2);
    EXPECT_EQ(clicks, std::vector<std::string>{"Right"});
    EXPECT_TRUE(button->pressed());
    Up({540, 960}, 1);
    EXPECT_EQ(clicks, (std::vector<std::string>{"Right", "Play"}));
}

TEST_F(ButtonTest, AButtonDestroyedWhileHeldIsForgotten) {
    Down({540, 960});
    // The button goes while finger 1 is still down, so the release has to cope with a pressed
    // button that no longer exists.
    world.Destroy(&button->gameObject());
    Frame();
    Up({540, 960});
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ButtonTest, ATouchFilterOfADestroyedUiSystemClaimsNothing) {
    World other;
    auto* otherInput = other.AddSystem(std::make_unique<InputSystem>());
    {
        // A UiSystem not owned by the world, to see the filter outlive it.
        UiSystem doomed(test::FontsFolder());
        // ConnectInput hooks the system into the input of `other`, and the system then dies at the
        // end of this block while that input lives on.
        doomed.ConnectInput(other);
    }
    Canvas* c = CreateCanvas(other, "C", nullptr, 0);
    CreateButton(other, "B", &c->transform(), "B", Color::White(), Color::Black(), {200, 100}, 40);
    otherInput->QueueEvent(InputEvent::Down(1, {540, 960}));
    other.Step(1.0 / 60);
    // A count of 1 means the game got the touch, although a button exists in this world: the
    // leftover filter claimed nothing.
    EXPECT_EQ(otherInput->TouchCount(), 1);
}

}  // namespace
}  // namespace tether

#pragma once
// A headless world with the input and UI systems, and scripted touches in virtual screen pixels.
#include <gtest/gtest.h>

#include <functional>

#include "platform/core/World.h"
#include "platform/input/InputSystem.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiSystem.h"

namespace tether::test {

inline const char* FontsFolder() {
    return TETHER_ASSETS_DIR "/fonts";
}

// Centre of a UI element's rectangle on the screen.
inline Vec2 ScreenCenter(const Component* c) {
    return c->GetComponent<RectTransform>()->ScreenRect().center();
}

// Records what a component hears; subscriptions and listeners need an owning component.
class Listener : public Component {
  public:
    static constexpr const char* kTypeName = "TestListener";
    std::function<void(Listener&)> onCreated;
    std::function<void(Listener&)> onStart;

  protected:
    void OnCreated() override {
        if (onCreated) onCreated(*this);
    }
    void OnSceneStart() override {
        if (onStart) onStart(*this);
    }
};

class UiWorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        input = world.AddSystem(std::make_unique<InputSystem>());
        ui = UiSystem::Install(world, FontsFolder());
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
    }
    // Finger down at `p` this frame; the game's and the UI's view of it are read after the frame.
    void Down(Vec2 p, int finger = 1) {
        input->QueueEvent(InputEvent::Down(finger, p));
        Frame();
    }
    void Move(Vec2 p, int finger = 1) {
        input->QueueEvent(InputEvent::Move(finger, p));
        Frame();
    }
    void Up(Vec2 p, int finger = 1) {
        input->QueueEvent(InputEvent::Up(finger, p));
        Frame();
    }
    // A whole tap; returns how many of its frames showed the game a touch.
    int Tap(Vec2 p, int finger = 1) {
        int seen = 0;
        Down(p, finger);
        seen += input->TouchCount() > 0;
        Up(p, finger);
        seen += input->TouchCount() > 0;
        return seen;
    }
    static Vec2 CenterOf(const Component* c) { return ScreenCenter(c); }

    World world;
    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
};

}  // namespace tether::test

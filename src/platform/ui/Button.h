#pragma once
// A tappable UI element: a touch that begins inside its rectangle and ends inside it clicks it.
//
// Touches reach buttons only through the UiSystem: its touch filter claims every touch that begins on a
// button that takes taps (so the game never sees it), and at frame phase 1 it presses the top-most such
// button under the touch and, when the touch ends still inside, clicks it. A touch that ends outside,
// or is cancelled, does not click. The pressed look darkens the Image on the same object.
//
// Listeners belong to components: each ends when its owner is destroyed, or with RemoveListener. They
// are called in the order they were added and may add or remove listeners while being called.
// Needs a RectTransform on the same object (added when the button is created if missing).
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"

namespace tether {

class UiSystem;

class Button : public Component {
  public:
    static constexpr const char* kTypeName = "Button";
    static void Describe(FieldBuilder<Button>& b) {
        b.Field<&Button::interactable>("interactable");
        b.Field<&Button::pressedTint>("pressedTint");
    }

    bool interactable = true;
    Color pressedTint{0.82f, 0.82f, 0.82f, 1};  // multiplies the Image colour while held

    SubscriptionToken AddListener(Component* owner, std::function<void()> fn) {
        return onClick_.Subscribe(owner, std::move(fn));
    }
    template <class T>
    SubscriptionToken AddListener(T* owner, void (T::*method)()) {
        return onClick_.Subscribe(owner, method);
    }
    void RemoveListener(SubscriptionToken token) { onClick_.Unsubscribe(token); }
    size_t listenerCount() const { return onClick_.SubscriberCount(); }

    // Active and enabled, interactable, and under an active canvas.
    bool TakesTaps() const;
    bool ContainsScreenPoint(Vec2 screenPoint) const;
    // Held by a touch that is inside it right now.
    bool pressed() const { return pressedFinger_ >= 0 && pressedInside_; }
    // Calls the listeners, as a completed tap does; nothing when the button does not take taps.
    void Click();

  protected:
    void OnCreated() override;
    void OnDisabled() override;

  private:
    friend class UiSystem;
    StaticEvent<> onClick_;
    int pressedFinger_ = -1;
    bool pressedInside_ = false;
};

}  // namespace tether

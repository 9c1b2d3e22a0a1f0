/*
 * Answers whether a button accepts taps and contains a screen point, and raises its click event
 * only while it accepts them.
 */
#include "platform/ui/Button.h"

#include "platform/core/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tether {

bool Button::TakesTaps() const {
    if (!interactable || !IsActiveAndEnabled()) return false;
    const RectTransform* rect = GetComponent<RectTransform>();
    const Canvas* canvas = rect ? rect->canvas() : nullptr;
    return canvas && canvas->IsActiveAndEnabled();
}

bool Button::ContainsScreenPoint(Vec2 screenPoint) const {
    const RectTransform* rect = GetComponent<RectTransform>();
    return rect && rect->ScreenRect().Contains(screenPoint);
}

void Button::Click() {
    if (TakesTaps()) onClick_.Raise();
}

void Button::OnCreated() {
    // Without a RectTransform, both TakesTaps and ContainsScreenPoint return false; an existing
    // one is kept.
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

void Button::OnDisabled() {
    // Drops any press in progress, so it cannot carry over into the next enable.
    pressedFinger_ = -1;
    pressedInside_ = false;
}

}  // namespace tether

#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/render/VirtualScreen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGeometry.h"

namespace tether {

namespace {
constexpr Vec2 kScreenSize{float(kVirtualScreenWidth), float(kVirtualScreenHeight)};
constexpr Vec2 kCanvasPivot{0.5f, 0.5f};  // of a canvas whose object has no RectTransform
}  // namespace

void RectTransform::Place(Vec2 anchorAndPivot, Vec2 position, Vec2 size) {
    anchorMin = anchorMax = pivot = anchorAndPivot;
    anchoredPosition = position;
    sizeDelta = size;
}

void RectTransform::Stretch(float inset) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    pivot = {0.5f, 0.5f};
    anchoredPosition = {0, 0};
    sizeDelta = {-2 * inset, -2 * inset};
}

RectTransform* RectTransform::parentRect() const {
    for (Transform* t = transform().parent(); t; t = t->parent())
        if (auto* r = t->gameObject().GetComponent<RectTransform>()) return r;
    return nullptr;
}

Canvas* RectTransform::canvas() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
    return nullptr;
}

void RectTransform::Resolve(Vec2& size, UiAffine& toScreen) const {
    if (GetComponent<Canvas>()) {
        size = kScreenSize;
        toScreen = {{1, 1}, pivot * kScreenSize};
        return;
    }
    // The parent's rectangle in the parent's local space, and that space's mapping to the screen.
    Vec2 parentMin{0, 0};
    Vec2 parentSize = kScreenSize;
    UiAffine parentToScreen;
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (auto* r = o.GetComponent<RectTransform>()) {
            r->Resolve(parentSize, parentToScreen);
            parentMin = -r->pivot * parentSize;
            break;
        }
        if (o.GetComponent<Canvas>()) {
            parentMin = -kCanvasPivot * kScreenSize;
            parentToScreen = {{1, 1}, kCanvasPivot * kScreenSize};
            break;
        }
    }
    const Vec2 anchorLow = parentMin + parentSize * anchorMin;
    const Vec2 anchorHigh = parentMin + parentSize * anchorMax;
    size = (anchorMax - anchorMin) * parentSize + sizeDelta;
    const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    const Vec3 s = transform().localScale();
    toScreen.scale = parentToScreen.scale * Vec2(s.x, s.y);
    toScreen.offset = parentToScreen.Apply(pivotPoint);
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                       const Camera* camera, Vec2* out) {
    return tether::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, out);
}

UiRect RectTransform::rect() const {
    Vec2 size;
    UiAffine toScreen;
    Resolve(size, toScreen);
    const Vec2 low = -pivot * size;
    return {low, low + size};
}

UiRect RectTransform::ScreenRect() const {
    Vec2 size;
    UiAffine toScreen;
    Resolve(size, toScreen);
    const Vec2 low = -pivot * size;
    const Vec2 a = toScreen.Apply(low);
    const Vec2 b = toScreen.Apply(low + size);
    return {glm::min(a, b), glm::max(a, b)};
}

UiAffine RectTransform::LocalToScreen() const {
    Vec2 size;
    UiAffine toScreen;
    Resolve(size, toScreen);
    return toScreen;
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
    const UiAffine m = LocalToScreen();
    if (m.scale.x == 0 || m.scale.y == 0) return false;
    local = (screen - m.offset) / m.scale;
    return true;
}

}  // namespace tether

/*
 * Computes where an element lies by resolving its parent chain from the top down. Resolve() yields
 * the size and the local-to-screen mapping, Layout() derives both rectangles from them, and the
 * other geometry queries return parts of that result. Ancestor lookups are cached per structure
 * epoch in links_, while fields and scales are read afresh on each call.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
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
    // The size is added to the parent's, so an inset of 20 in a 1080 wide parent gives 1080 - 40 =
    // 1040.
    sizeDelta = {-2 * inset, -2 * inset};
}

// Unlike links(), this walk does not stop at an ancestor that has only a Canvas.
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

const RectTransform::Links& RectTransform::links() const {
    const uint64_t version = World::structureEpoch();
    if (links_.version == version) return links_;
    // Cleared before the walk, so that no ancestor from the previous structure survives when none
    // is found now.
    links_ = Links{};
    links_.version = version;
    links_.ownCanvas = GetComponent<Canvas>() != nullptr;
    for (Transform* t = transform().parent(); t; t = t->parent()) {
        GameObject& o = t->gameObject();
        // The rectangle is tested before the canvas: an ancestor with both is used as parent, and
        // its own Resolve() then returns the whole screen.
        if ((links_.parent = o.GetComponent<RectTransform>())) break;
        if ((links_.parentCanvas = o.GetComponent<Canvas>() != nullptr)) break;
    }
    return links_;
}

void RectTransform::Resolve(Vec2& size, UiAffine& toScreen) const {
    const Links& l = links();
    if (l.ownCanvas) {
        size = kScreenSize;
        // Local space starts at the pivot, so this offset puts the canvas's lower left corner at
        // screen (0, 0) whatever its pivot.
        toScreen = {{1, 1}, pivot * kScreenSize};
        return;
    }
    // The parent's rectangle in the parent's local space, and that space's mapping to the screen.
    Vec2 parentMin{0, 0};
    Vec2 parentSize = kScreenSize;
    UiAffine parentToScreen;
    if (const RectTransform* r = l.parent) {
        r->Resolve(parentSize, parentToScreen);
        // The parent's local origin is its pivot: a 300 wide parent with pivot 0.5 starts at x =
        // -150.
        parentMin = -r->pivot * parentSize;
    } else if (l.parentCanvas) {
        parentMin = -kCanvasPivot * kScreenSize;
        parentToScreen = {{1, 1}, kCanvasPivot * kScreenSize};
    }
    const Vec2 anchorLow = parentMin + parentSize * anchorMin;
    const Vec2 anchorHigh = parentMin + parentSize * anchorMax;
    // Equal anchors leave sizeDelta as the size; anchors 0 and 1 add the parent's full size to it.
    size = (anchorMax - anchorMin) * parentSize + sizeDelta;
    const Vec2 pivotPoint = anchorLow + (anchorHigh - anchorLow) * pivot + anchoredPosition;
    const Vec3 s = transform().localScale();
    toScreen.scale = parentToScreen.scale * Vec2(s.x, s.y);
    // The pivot point goes through the parent's mapping alone, so the element's own scale never
    // moves it.
    toScreen.offset = parentToScreen.Apply(pivotPoint);
}

bool RectTransform::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                       const Camera* camera, Vec2* out) {
    return tether::ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, out);
}

UiLayout RectTransform::Layout() const {
    Vec2 size;
    UiLayout out;
    Resolve(size, out.toScreen);
    const Vec2 low = -pivot * size;
    out.local = {low, low + size};
    const Vec2 a = out.toScreen.Apply(low);
    const Vec2 b = out.toScreen.Apply(low + size);
    // A negative scale swaps the mapped corners, so they are sorted to keep low below high.
    out.screen = {glm::min(a, b), glm::max(a, b)};
    return out;
}

UiRect RectTransform::rect() const {
    return Layout().local;
}

UiRect RectTransform::ScreenRect() const {
    return Layout().screen;
}

UiAffine RectTransform::LocalToScreen() const {
    return Layout().toScreen;
}

bool RectTransform::ScreenToLocal(Vec2 screen, Vec2& local) const {
    const UiAffine m = LocalToScreen();
    // A zero scale has no inverse; returning here avoids the division and leaves `local` as it
    // was.
    if (m.scale.x == 0 || m.scale.y == 0) return false;
    local = (screen - m.offset) / m.scale;
    return true;
}

}  // namespace tether

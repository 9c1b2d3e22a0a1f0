#pragma once
// The layout of one UI element: where its rectangle sits inside its parent's rectangle.
//
// Layout rule (all in virtual screen pixels, y up):
//   parent rect P  the rectangle of the nearest ancestor that has a RectTransform, or the whole virtual
//                  screen (1080 x 1920) when that ancestor, or this object, carries a Canvas, or when
//                  there is no such ancestor;
//   anchors        the points P.min + P.size * anchorMin and P.min + P.size * anchorMax;
//   size           (anchorMax - anchorMin) * P.size + sizeDelta;
//   pivot point    the anchor point at `pivot` between the two anchors, plus anchoredPosition;
//   rectangle      the pivot point minus size * pivot, of that size.
// An object with a Canvas always covers the whole virtual screen: its own anchors and sizes are not read.
// The object's Transform position and rotation are not read; the x and y of its local scale scale the
// element (and its children) about its pivot point, so scale tweens work on UI elements.
//
// Every query computes the layout from the parent chain at the moment of the call, so a change to any
// ancestor's fields or scale is seen at once. Only which ancestor holds the parent rectangle (and which
// objects carry a Canvas) is kept, for as long as the scene structure stays the same.
#include "platform/core/Component.h"
#include "platform/ui/UiRect.h"

namespace tether {

class Camera;
class Canvas;

// Maps a RectTransform's local space (origin at its pivot point, unscaled pixels) to the screen.
struct UiAffine {
    Vec2 scale{1, 1};
    Vec2 offset{0, 0};
    Vec2 Apply(Vec2 local) const { return local * scale + offset; }
};

// An element's whole layout from one walk of its parent chain: rect(), ScreenRect() and
// LocalToScreen() as they would answer one by one.
struct UiLayout {
    UiRect local;
    UiRect screen;
    UiAffine toScreen;
};

class RectTransform : public Component {
  public:
    static constexpr const char* kTypeName = "RectTransform";
    static void Describe(FieldBuilder<RectTransform>& b) {
        b.Field<&RectTransform::anchorMin>("anchorMin");
        b.Field<&RectTransform::anchorMax>("anchorMax");
        b.Field<&RectTransform::pivot>("pivot");
        b.Field<&RectTransform::anchoredPosition>("anchoredPosition");
        b.Field<&RectTransform::sizeDelta>("sizeDelta");
    }

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // ---- set-up helpers ----
    void SetAnchoredPosition(Vec2 position) { anchoredPosition = position; }
    void SetSizeDelta(Vec2 size) { sizeDelta = size; }
    void SetAnchors(Vec2 min, Vec2 max) { anchorMin = min, anchorMax = max; }
    // Anchors and pivot at one point of the parent (0..1 on each axis), with a fixed size.
    void Place(Vec2 anchorAndPivot, Vec2 position, Vec2 size);
    // Fills the parent, inset by `inset` pixels on every side.
    void Stretch(float inset = 0);

    // ---- queries ----
    // The rectangle in local space: origin at the pivot point, unscaled.
    UiRect rect() const;
    // The rectangle on the virtual screen, scales of this element and its ancestors applied.
    UiRect ScreenRect() const;
    // Local space (origin at the pivot point) to virtual screen pixels, and back. ScreenToLocal fails
    // (false, `local` untouched) when a scale of zero collapses the element.
    UiAffine LocalToScreen() const;
    UiLayout Layout() const;
    bool ScreenToLocal(Vec2 screen, Vec2& local) const;
    // The canvas this element is drawn on: the nearest Canvas on this object or an ancestor; null when
    // there is none (then the element is laid out against the whole screen but not drawn).
    Canvas* canvas() const;
    // The RectTransform of the nearest ancestor that has one, or null.
    RectTransform* parentRect() const;

    // The free function of UiGeometry.h, for callers that reach it through the type.
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vec2 screenPoint,
                                                   const Camera* camera, Vec2* out);

  private:
    // What lies above this element for layout, found from the scene structure of `version` (a
    // World::structureEpoch()).
    struct Links {
        uint64_t version = ~uint64_t(0);
        bool ownCanvas = false;                 // this object carries a Canvas
        const RectTransform* parent = nullptr;  // the nearest ancestor's RectTransform...
        bool parentCanvas = false;              // ...or, nearer than any, an ancestor's Canvas
    };
    const Links& links() const;
    // Local rectangle size and the local-to-screen mapping, from the parent chain.
    void Resolve(Vec2& size, UiAffine& toScreen) const;
    mutable Links links_;
};

}  // namespace tether

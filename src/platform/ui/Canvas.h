#pragma once
// A screen-space canvas: the root of a tree of UI elements drawn over the 3D scene.
//
// A canvas always covers the whole virtual screen (1080 x 1920 pixels, origin bottom-left, y up): its
// scale factor is 1, since the virtual screen is already the same size on every device. Canvases are
// drawn after the scene by the UiSystem, in order of `sortingOrder` (lower first), then creation order;
// inside a canvas elements are drawn parents before children, children in order, so later siblings
// are on top. A canvas whose object is inactive draws nothing and takes no taps.
//
// `worldCamera` is the camera that the canvas is seen through. A screen-space canvas lies in the screen
// plane, so conversions give the same points with or without it; it is kept so that callers can pass
// the canvas's camera as they would for a canvas placed in front of a camera.
#include "platform/core/Component.h"
#include "platform/render/Camera.h"

namespace tether {

class RectTransform;

class Canvas : public Component {
  public:
    static constexpr const char* kTypeName = "Canvas";
    static void Describe(FieldBuilder<Canvas>& b) {
        b.Field<&Canvas::worldCamera>("worldCamera");
        b.Field<&Canvas::sortingOrder>("sortingOrder");
    }

    Ref<Camera> worldCamera;
    int32_t sortingOrder = 0;

    // The canvas's own rectangle (the whole screen). Added when the canvas is created if its object
    // has none; null only for a canvas on an object that is not yet in the scene and has none.
    RectTransform* rectTransform() const;

  protected:
    void OnCreated() override;
};

}  // namespace tether

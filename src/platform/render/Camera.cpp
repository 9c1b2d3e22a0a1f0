/*
 * Keeps the camera registered with the render system while it is enabled, and answers conversions
 * through a CameraProjection built afresh from the current pose and fields. Finding the main
 * camera is left to the render system when there is one.
 */
#include "platform/render/Camera.h"

#include <vector>

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"

namespace tether {

Camera* Camera::Main(const World& world) {
    if (RenderSystem* rs = world.GetSystem<RenderSystem>()) return rs->MainCamera();
    // Without a render system (logic-only tests), the same rule from a scene query.
    static thread_local std::vector<Camera*> scratch;
    scratch.clear();
    world.FindObjectsOfType(scratch);
    for (Camera* c : scratch) {
        if (c->enabled() && c->gameObject().CompareTag(kMainCameraTag)) return c;
    }
    return nullptr;
}

// The screen size stays at CameraProjection's defaults, so results are in virtual pixels whatever
// the window size.
CameraProjection Camera::Projection() const {
    CameraProjection p;
    p.position = transform().position();
    p.rotation = transform().rotation();
    p.fieldOfView = fieldOfView;
    p.nearClip = nearClip;
    p.farClip = farClip;
    return p;
}

void Camera::OnEnabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Register(this);
}

void Camera::OnDisabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Unregister(this);
}

}  // namespace tether

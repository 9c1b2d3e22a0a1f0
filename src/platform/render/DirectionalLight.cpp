/*
 * Keeps the light registered with the render system while it is enabled, and takes its direction
 * from the object's current pose; without a render system, enabling does nothing.
 */
#include "platform/render/DirectionalLight.h"

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"

namespace tether {

Vec3 DirectionalLight::Direction() const { return transform().forward(); }

void DirectionalLight::OnEnabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Register(this);
}

void DirectionalLight::OnDisabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Unregister(this);
}

}  // namespace tether

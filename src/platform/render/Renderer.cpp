/*
 * Gives a renderer its own material only when one is asked for or set by copy, and lists it with
 * the world's RenderSystem while it is switched on.
 */
#include "platform/render/Renderer.h"

#include "platform/core/World.h"
#include "platform/render/RenderSystem.h"

namespace tether {

Material& Renderer::material() {
    if (!hasOwnMaterial()) {
        // With no material at all, a default one is made, so the reference returned is valid in
        // either case.
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        ownMaterial_ = true;
    }
    return *material_;
}

void Renderer::SetMaterial(const Material& m) {
    // Copying the own material onto itself would replace the object that earlier material()
    // references point to.
    if (hasOwnMaterial() && &m == material_.get()) return;
    material_ = std::make_shared<Material>(m);
    ownMaterial_ = true;
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (m == material_) return;  // putting the own copy back keeps it owned
    material_ = std::move(m);
    ownMaterial_ = false;
}

void Renderer::OnEnabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Register(this);
}

void Renderer::OnDisabled() {
    if (RenderSystem* rs = world().GetSystem<RenderSystem>()) rs->Unregister(this);
}

}  // namespace tether

#pragma once
// Base of the components that draw with a material (MeshRenderer, LineRenderer).
//
// Materials: `sharedMaterial()` is what the renderer draws, possibly shared with other renderers.
// `material()` returns this renderer's own material, copying the drawn one the first time it is asked
// for (and again after a different shared material is assigned), so tinting it never tints another
// object. `SetMaterial` gives the renderer its own copy of a material; `SetSharedMaterial` makes it draw
// the given material itself, uncopied. A copied template's renderer starts out drawing the same material
// as the original and makes its own copy on its first `material()` call.
//
// A renderer draws while it is active and enabled (Component::SetEnabled switches it off and on).
#include <memory>

#include "platform/core/Component.h"
#include "platform/render/Material.h"

namespace tether {

class RenderSystem;

class Renderer : public Component {
public:
    static constexpr const char* kTypeName = "Renderer";
    static void Describe(FieldBuilder<Renderer>& b) { b.Field<&Renderer::material_>("material"); }

    Material& material();
    Material* sharedMaterial() const { return material_.get(); }
    const std::shared_ptr<Material>& sharedMaterialPtr() const { return material_; }
    void SetMaterial(const Material& material);
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // True while the drawn material is this renderer's own copy.
    bool hasOwnMaterial() const { return ownMaterial_ && material_; }

    // The colour drawn: the material's main colour, white without a material.
    Color DrawColor() const { return material_ ? material_->color() : Color::White(); }
    bool DrawLit() const { return !material_ || material_->shader() == ShaderKind::Lit; }

protected:
    enum class Kind { Mesh, Line };
    explicit Renderer(Kind kind) : kind_(kind) {}
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    std::shared_ptr<Material> material_;
    Kind kind_;
    bool ownMaterial_ = false;
    int registryIndex_ = -1;  // slot in the RenderSystem's list while active and enabled
};

}  // namespace tether

#pragma once
// Materials: a name, a shader and named colour properties.
//
// The main colour is the property "_BaseColor"; color() and SetColor() act on it. Every material has
// that property from construction. A colour whose alpha is below 1 is drawn blended, after the opaque
// objects, back to front.
//
// Sharing: materials are held through std::shared_ptr (the "material" asset of data files); a material
// in a MaterialLibrary is shared by every renderer that uses it. Tinting goes through a renderer's own
// copy (Renderer::material()), never through the shared one. Copying a material makes a new,
// independent material (a new identity for Ref<Material>, which tweens hold) with the same name, shader
// and properties.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace tether {

enum class ShaderKind {
    Lit,    // one directional light, ambient, soft shading
    Unlit,  // the colour as it is
};
// "lit", "unlit": the names of ShaderKind values in data files, in enum order.
std::span<const char* const> EnumNames(ShaderKind);

class Material : public Referenceable {
public:
    static constexpr std::string_view kMainColor = "_BaseColor";
    static constexpr const char* kAssetType = "material";

    Material();
    explicit Material(std::string name, Color main = Color::White(), ShaderKind shader = ShaderKind::Lit);
    Material(const Material& other);  // a new material with the same contents
    Material& operator=(const Material&) = delete;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    ShaderKind shader() const { return shader_; }
    void SetShader(ShaderKind shader) { shader_ = shader; }

    Color color() const { return main_; }
    void SetColor(const Color& c) { main_ = c; }

    bool HasColor(std::string_view property) const;
    // Unknown properties read as opaque black, as a material that lacks them would draw them.
    Color GetColor(std::string_view property) const;
    // Adds the property when the material lacks it.
    void SetColor(std::string_view property, const Color& c);

    bool IsTransparent() const { return color().a < 1.0f; }

private:
    struct NamedColor {
        std::string name;
        Color value;
    };
    std::string name_;
    ShaderKind shader_ = ShaderKind::Lit;
    Color main_;                      // kMainColor, read by every draw: kept beside the name
    std::vector<NamedColor> colors_;  // the other properties
};

}  // namespace tether

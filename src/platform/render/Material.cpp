/*
 * Stores the main colour in its own field and other colours in a list searched by name. Each
 * lookup by name tests for the main colour first, so that name never enters the list.
 */
#include "platform/render/Material.h"

namespace tether {

namespace {
// Indexed by ShaderKind, so the order must follow the enum.
constexpr const char* kShaderKindNames[] = {"lit", "unlit"};
}

std::span<const char* const> EnumNames(ShaderKind) { return kShaderKindNames; }

Material::Material() : Material("Default") {}

Material::Material(std::string name, Color main, ShaderKind shader)
    : name_(std::move(name)), shader_(shader), main_(main) {}

Material::Material(const Material& other)
    : Referenceable(),
      name_(other.name_),
      shader_(other.shader_),
      main_(other.main_),
      colors_(other.colors_) {}

bool Material::HasColor(std::string_view property) const {
    if (property == kMainColor) return true;
    for (const NamedColor& c : colors_) {
        if (c.name == property) return true;
    }
    return false;
}

Color Material::GetColor(std::string_view property) const {
    if (property == kMainColor) return main_;
    for (const NamedColor& c : colors_) {
        if (c.name == property) return c.value;
    }
    return Color::Black();
}

void Material::SetColor(std::string_view property, const Color& value) {
    if (property == kMainColor) {
        main_ = value;
        return;
    }
    for (NamedColor& c : colors_) {
        if (c.name == property) {
            c.value = value;
            return;
        }
    }
    // Reached only when the name was not found, which keeps names in the list unique.
    colors_.push_back({std::string(property), value});
}

}  // namespace tether

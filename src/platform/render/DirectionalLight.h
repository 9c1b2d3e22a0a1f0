#pragma once
// The scene's directional light and ambient light. The renderer uses the first active and enabled
// light in creation order; with none, RenderSystem::defaultLighting() applies.
#include "platform/core/Component.h"

namespace tether {

class RenderSystem;

class DirectionalLight : public Component {
public:
    static constexpr const char* kTypeName = "DirectionalLight";
    static void Describe(FieldBuilder<DirectionalLight>& b) {
        b.Field<&DirectionalLight::color>("color");
        b.Field<&DirectionalLight::intensity>("intensity");
        b.Field<&DirectionalLight::ambientColor>("ambientColor");
    }

    // The light travels along the object's local +z.
    Color color = Color::White();
    float intensity = 1.0f;
    // Light that reaches every face; the scene's ambient while this is the light in use (the first
    // active and enabled light in creation order).
    Color ambientColor{0.4f, 0.4f, 0.45f, 1};

    Vec3 Direction() const;

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    int registryIndex_ = -1;
};

}  // namespace tether

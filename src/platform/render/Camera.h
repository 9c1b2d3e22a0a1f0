#pragma once
// A perspective camera at its object's world pose (looking along local +z, see CameraProjection.h).
//
// The main camera is the first active and enabled camera, in creation order, whose object is tagged
// "MainCamera". Conversions use the object's pose at the moment of the call and the virtual screen of
// 1080 x 1920 pixels, so they work headless and while the camera glides.
#include "platform/core/Component.h"
#include "platform/render/CameraProjection.h"
#include "platform/render/Ray.h"

namespace tether {

class RenderSystem;
class World;

class Camera : public Component {
public:
    static constexpr const char* kTypeName = "Camera";
    static constexpr const char* kMainCameraTag = "MainCamera";
    static void Describe(FieldBuilder<Camera>& b) {
        b.Field<&Camera::fieldOfView>("fieldOfView")
            .Range(CameraProjection::kMinFieldOfView, CameraProjection::kMaxFieldOfView);
        b.Field<&Camera::nearClip>("nearClip");
        b.Field<&Camera::farClip>("farClip");
        b.Field<&Camera::clearColor>("clearColor");
    }

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    Color clearColor{0.19f, 0.3f, 0.47f, 1};

    // Null when there is none.
    static Camera* Main(const World& world);

    CameraProjection Projection() const;
    // x, y in virtual screen pixels (origin bottom-left); z the distance in front of the camera.
    Vec3 WorldToScreenPoint(const Vec3& world) const { return Projection().WorldToScreenPoint(world); }
    Ray ScreenPointToRay(Vec2 screen) const { return Projection().ScreenPointToRay(screen); }
    Ray ScreenPointToRay(const Vec3& screen) const { return ScreenPointToRay(Vec2(screen.x, screen.y)); }

protected:
    void OnEnabled() override;
    void OnDisabled() override;

private:
    friend class RenderSystem;
    int registryIndex_ = -1;
};

}  // namespace tether

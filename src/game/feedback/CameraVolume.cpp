/*
 * Glides the main camera when a handle enters a trigger volume, and sets the camera's first
 * position for a level. An entry made while a handle is held is parked in waiting_, and OnUpdate
 * starts the glide once none is held.
 */
#include "game/feedback/CameraVolume.h"

#include "game/objects/Handle.h"
#include "game/objects/Raycaster.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

namespace {
bool HandleHeld() {
    const Raycaster* drag = Raycaster::Instance.Get();
    return drag && drag->currentHandle.Get();
}
}  // namespace

void CameraVolume::OnTriggerEntered(Collider& other) {
    if (!other.gameObject().GetComponent<Handle>()) return;
    if (HandleHeld()) {
        // Only the latest entry is kept, so several entries during one hold lead to a single
        // glide.
        waiting_ = &other.gameObject();
        return;
    }
    Glide(other.gameObject());
}

void CameraVolume::OnUpdate() {
    GameObject* handle = waiting_.Get();
    if (!handle || HandleHeld()) return;
    waiting_ = nullptr;
    Glide(*handle);
}

void CameraVolume::Glide(const GameObject& handle) {
    Camera* camera = Camera::Main(world());
    if (!camera) return;
    Transform& t = camera->transform();
    TweenSystem& tweens = TweenSystem::Of(world());
    // Stops the earlier glide first, so that two tweens do not move the camera at once.
    tweens.Kill(t);
    tweens.Move(t, t.position(), camTargetPos, camTweenSettings);
    Log::Info("CameraVolume: " + ObjectPath(handle));
}

void LevelCamera::OnSceneStart() {
    if (Camera* camera = Camera::Main(world())) camera->transform().SetPosition(position);
}

}  // namespace tether::game

/*
 * Turns a single touch into the drag of one handle. While canRaycast is set, each frame reads the
 * touch phase: a new touch casts for a handle and stores the offset between finger and handle,
 * later frames cast onto the drag plane and pass the handle a target, and the end of the touch
 * stops it. The screen events switch canRaycast on and off, and their tokens are kept to
 * unsubscribe on destruction.
 */
#include "game/objects/Raycaster.h"

#include "game/objects/Handle.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/RaycastHit.h"
#include "platform/ui/UiFlowKit.h"

namespace tether::game {

void Raycaster::OnSceneStart() {
    Instance = this;
    mainCamera = Camera::Main(world());
    world().SetTargetFrameRate(60);
    gameScreenToken_ = UiFlowKit::OnGameScreenShown.Subscribe(this, &Raycaster::StartRaycasting);
    // The cast picks the overload that takes the star count, as StopRaycasting has two forms.
    levelCompleteToken_ = UiFlowKit::OnLevelCompleteScreenShown.Subscribe(
        this, static_cast<void (Raycaster::*)(int)>(&Raycaster::StopRaycasting));
    // The kit shows its first game screen when it starts, which may come before this subscription.
    if (UiFlowKit::IsGameScreenShown()) StartRaycasting();
}

void Raycaster::OnDestroyed() {
    UiFlowKit::OnGameScreenShown.Unsubscribe(gameScreenToken_);
    UiFlowKit::OnLevelCompleteScreenShown.Unsubscribe(levelCompleteToken_);
}

void Raycaster::OnUpdate() {
    if (canRaycast) ManageRaycastingMobile();
}

void Raycaster::StopRaycasting(int) {
    canRaycast = false;
}

void Raycaster::releaseHandle() {
    Handle* held = currentHandle.Get();
    if (!held) return;
    held->Stop();
    currentHandle = nullptr;
}

void Raycaster::ManageRaycastingMobile() {
    const InputSystem* input = world().GetSystem<InputSystem>();
    // With no touch or more than one, the frame is skipped and the current handle stays as it is.
    if (!input || input->TouchCount() != 1) return;
    switch (input->GetTouch(0).phase) {
        case TouchPhase::Began:
            ThrowRaycast();
            break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
            if (currentHandle) MoveCurrentHandle();
            break;
        case TouchPhase::Ended:
            releaseHandle();
            break;
        case TouchPhase::Canceled:
            break;
    }
}

bool Raycaster::CastFromPointer(LayerMask mask, RaycastHit& hit) const {
    const Camera* camera = mainCamera.Get();
    const InputSystem* input = world().GetSystem<InputSystem>();
    auto* physics = world().GetSystem<PhysicsSystem>();
    if (!camera || !input || !physics) return false;
    const Ray ray = camera->ScreenPointToRay(input->PointerPosition());
    return physics->Raycast(ray.origin, ray.direction, kRayLength, mask, &hit);
}

void Raycaster::ThrowRaycast() {
    RaycastHit hit;
    if (!CastFromPointer(handleLayer, hit)) return;
    GameObject* object = hit.gameObject();
    currentHandle = object ? object->GetComponent<Handle>() : nullptr;
    if (Handle* held = currentHandle.Get()) {
        const Vec3 at = held->transform().position();
        // Keeps the handle from jumping under the finger: a handle at x 2.0 touched at x 2.3 gives
        // -0.3, so a plane hit at x 5.3 later aims for 5.0. The y part is zero, which leaves the
        // handle at its own height.
        handleOffset = Vec3(at.x - hit.point.x, 0, at.z - hit.point.z);
    }
}

void Raycaster::MoveCurrentHandle() {
    RaycastHit hit;
    Handle* held = currentHandle.Get();
    if (!held || !CastFromPointer(planeLayer, hit)) return;
    const Vec3 target(hit.point.x + handleOffset.x, held->transform().position().y + handleOffset.y,
                      hit.point.z + handleOffset.z);
    held->MoveTo(target);
    // A resting finger still steers the handle each frame, but the event is raised only when the
    // target changes.
    if (!VectorsEqual(target, previousHandlePosition)) OnHandleMoving.Raise();
    previousHandlePosition = target;
}

}  // namespace tether::game

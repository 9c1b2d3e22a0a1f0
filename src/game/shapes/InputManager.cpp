/*
 * Turns a pointer press into a shape rotation by casting from the camera into the scene, and
 * separately reports pieces that enter a trigger to the current level. The two components share no
 * state.
 */
#include "game/shapes/InputManager.h"

#include "platform/core/Log.h"

#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/shapes/ShapeObject.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Camera.h"

namespace tether::game {

void InputManager::OnSceneStart() { mainCamera = Camera::Main(world()); }

void InputManager::OnUpdate() {
    auto* input = world().GetSystem<InputSystem>();
    if (!input || !input->state().PointerWentDown()) return;
    Camera* cam = mainCamera.Get();
    auto* physics = world().GetSystem<PhysicsSystem>();
    if (!cam || !physics) return;
    const Ray ray = cam->ScreenPointToRay(input->state().PointerPosition());
    RaycastHit hit;
    // Every layer bit is set except the ignore layer's, so objects there do not block a tap.
    const LayerMask everythingButIgnore(~(1u << PhysicsSettings::kIgnoreRaycastLayer));
    if (!physics->SphereCast(ray.origin, sphereCastRadius, ray.direction, std::numeric_limits<float>::infinity(), everythingButIgnore, &hit))
        return;
    Collider* c = hit.collider;
    if (!c) return;
    GameObject* candidate = &c->gameObject();
    // For these tags the ShapeObject is looked up on the direct parent; for other colliders, on
    // the collider's own object.
    if (candidate->CompareTag("Shape") || candidate->CompareTag("TapOBJ")) {
        Transform* parent = candidate->transform().parent();
        if (!parent) return;
        candidate = &parent->gameObject();
    }
    if (ShapeObject* shape = candidate->GetComponent<ShapeObject>()) shape->RotateShape();
}

void ScoreCounter::OnTriggerEntered(Collider& other) {
    GameObject& piece = other.gameObject();
    if (!piece.CompareTag("Shape")) return;
    GameController* gc = GameController::Instance.Get();
    LevelManager* lm = gc ? gc->levelManager.Get() : nullptr;
    // The level is told while the piece is still active. Without a controller, manager or level
    // the check is skipped, but the piece is deactivated all the same.
    if (Level* level = lm ? lm->curLevel.Get() : nullptr) level->CheckForLevelComplete();
    piece.SetActive(false);
}

}  // namespace tether::game

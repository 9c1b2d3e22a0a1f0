#pragma once
// The shape puzzle's tap input: each frame the pointer goes down, a sphere cast along the camera ray
// picks the shape under it and turns it. Switched off by the game controller at completion and
// failure, which ends tap picking for the rest of the scene.
#include "platform/core/World.h"
#include "platform/render/Camera.h"


namespace tether::game {

class InputManager : public Component {
public:
    static constexpr const char* kTypeName = "InputManager";
    static void Describe(FieldBuilder<InputManager>& b) {
        b.Field<&InputManager::sphereCastRadius>("sphereCastRadius");
    }

    static inline Ref<InputManager> INSTANCE;
    Ref<Camera> mainCamera;
    float sphereCastRadius = 0.5f;

protected:
    void OnCreated() override { INSTANCE = this; }
    void OnSceneStart() override;
    void OnUpdate() override;
};

// Marks a holder's scene object; no data, no behaviour.
class HolderObject : public Component {
public:
    static constexpr const char* kTypeName = "HolderObject";
};

// A trigger volume where released shapes fall: each "Shape" collider entering it is one finished
// piece of the current level.
class ScoreCounter : public Component {
public:
    static constexpr const char* kTypeName = "ScoreCounter";

protected:
    void OnTriggerEntered(Collider& other) override;
};

}  // namespace tether::game

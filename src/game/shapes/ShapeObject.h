#pragma once
// A shape resting on its holder. A tap turns the holder a quarter turn about its own z axis, carrying
// the shape; striking another shape undoes the turn for the shape; a clean turn hands the shape to
// physics for 3.5 s of real time; entering its own holder's trigger releases it to fall.
//
// States: resting (kinematic, frozen) -> turning (isRotating, 0.35 s) -> struck (snapped back at the
// next tween update) or clean (free for 3.5 s) -> resting; from any of them, released (finished).
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"

namespace tether {
class Collider;
}

namespace tether::game {

class ShapeObject : public Component {
  public:
    static constexpr const char* kTypeName = "ShapeObject";
    static constexpr float kTurnSeconds = 0.35f;
    static constexpr float kFreeSeconds = 3.5f;
    static void Describe(FieldBuilder<ShapeObject>& b) {
        b.Field<&ShapeObject::connectedHolder>("connectedHolder").Required();
    }

    Ref<Rigidbody> myRB;
    bool didHitSomething = false;
    Ref<GameObject> connectedHolder;
    Ref<GameObject> originalParent;
    bool isRotating = false;
    Quat preRotateRotation{1, 0, 0, 0};
    Vec3 preRotatePosition{0, 0, 0};
    Ref<Collider> connectorHolderCollider;
    RigidbodyConstraints originalRBConstraints = RigidbodyConstraints::None;
    bool processFailDidHitSomething = false;
    bool finished = false;

    void RotateShape();
    void ReturnToRestingState();

  protected:
    void OnCreated() override;
    void OnSceneStart() override;
    void OnContactBegan(const Contact& contact) override;
    void OnTriggerEntered(Collider& other) override;

  private:
    void OnRotationStep();
    void OnRotationComplete();
    void Freeze();
    GameObject* ParentObject() const;
    // Back under originalParent (the scene root if it is gone), world pose kept.
    void ReturnToOriginalParent();
    bool inert_ = false;
};

}  // namespace tether::game

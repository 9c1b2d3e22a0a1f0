#pragma once
// The draggable free end of a colour base's line. The drag input steers it with MoveTo; the handle
// drives its rigid body toward the target by velocity every frame, reports every move to its base
// (which rebuilds its line from the body's actual position), refuses a move that would over-stretch
// the line by breaking the chain, and on Stop lets the base check its end point.
//
// Owned by its level. Needs a rigid body, a `renderer` and a trigger sphere collider on its object:
// without them it logs one line when created and ignores every call.
#include "platform/core/World.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"

namespace tether::game {

class ColorBase;

class Handle : public Component {
  public:
    static constexpr const char* kTypeName = "Handle";
    static void Describe(FieldBuilder<Handle>& b) {
        b.Field<&Handle::moveSpeed>("moveSpeed").Required().Range(kMinMoveSpeed, kMaxMoveSpeed);
        b.Field<&Handle::renderer>("renderer").Required();
    }
    static void CheckData(const Handle& h, FieldProblems& problems);

    // The follow motion closes (moveSpeed x 5) of the gap per second. Below the least the handle barely
    // moves under the finger (0 not at all, a negative gain runs away); past the most one physics step
    // overshoots the target by more than the gap, at 60 and at 30 frames a second alike, and the handle
    // shakes or flies off.
    static constexpr float kMinMoveSpeed = 0.5f;
    static constexpr float kMaxMoveSpeed = 10.0f;
    static constexpr float kSceneScale = 1.37f;
    static constexpr float kTriggerShrink = 2.2f;

    Ref<ColorBase> colorBase;
    float moveSpeed = 0;
    Ref<Rigidbody> rig;
    Vec3 targetPosition{0.0f};
    Vec3 initialPosition{0.0f};
    Ref<MeshRenderer> renderer;
    Ref<SphereCollider> handleCollider;

    void AssociateColorBase(ColorBase* _colorBase);
    void SetColor(const std::shared_ptr<Material>& baseMaterial, bool playMode);
    void MoveTo(const Vec3& _targetPosition);
    void UpdateBaseLine();
    void Stop();
    void ResetHandle();
    void Lock();
    void enableRenderer();
    Color GetColor() const;
    void MoveToTargetPosition();
    bool inert() const { return inert_; }

  protected:
    void OnCreated() override;
    void OnSceneStart() override;
    void OnUpdate() override { MoveToTargetPosition(); }

  private:
    bool inert_ = false;
};

}  // namespace tether::game

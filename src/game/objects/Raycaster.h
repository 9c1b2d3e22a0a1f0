#pragma once
// The drag input of the line puzzle: one finger (the left mouse button is finger 0 of the same
// stream) picks a handle through `handleLayer`, drags it across the board through the drag plane on
// `planeLayer`, and lets it go. Touches are processed from the flow kit's game-screen event until
// its level-complete-screen event.
//
// One per game scene, registered as Instance when the scene starts; the handle calls releaseHandle
// through it when its chain breaks.
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/Camera.h"

namespace tether::game {

class Handle;

class Raycaster : public Component {
  public:
    static constexpr const char* kTypeName = "Raycaster";
    static void Describe(FieldBuilder<Raycaster>& b) {
        b.Field<&Raycaster::handleLayer>("handleLayer");
        b.Field<&Raycaster::planeLayer>("planeLayer");
    }

    static constexpr float kRayLength = 300.0f;

    static inline Ref<Raycaster> Instance;
    static inline StaticEvent<> OnHandleMoving;
    LayerMask handleLayer;
    LayerMask planeLayer;
    Ref<Camera> mainCamera;
    Ref<Handle> currentHandle;
    Vec3 handleOffset{0.0f};
    bool canRaycast = false;
    Vec3 previousHandlePosition{0.0f};

    void StartRaycasting() { canRaycast = true; }
    void StopRaycasting() { canRaycast = false; }
    void StopRaycasting(int starsCount);
    void releaseHandle();
    void ManageRaycastingMobile();
    void ThrowRaycast();
    void MoveCurrentHandle();

  protected:
    void OnSceneStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

  private:
    bool CastFromPointer(LayerMask mask, RaycastHit& hit) const;
    SubscriptionToken gameScreenToken_ = 0;
    SubscriptionToken levelCompleteToken_ = 0;
};

}  // namespace tether::game

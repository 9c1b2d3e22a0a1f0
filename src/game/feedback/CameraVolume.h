#pragma once
// A trigger volume of a level that glides the main camera to `camTargetPos` with `camTweenSettings`
// whenever a handle enters it; a glide still running is abandoned where it is. Keeps no state.
#include "platform/core/World.h"
#include "platform/tween/TweenSettings.h"

namespace tether::game {

class CameraVolume : public Component {
  public:
    static constexpr const char* kTypeName = "CameraVolume";
    static void Describe(FieldBuilder<CameraVolume>& b) {
        b.Field<&CameraVolume::camTargetPos>("camTargetPos");
        b.Field<&CameraVolume::camTweenSettings>("camTweenSettings");
    }

    Vec3 camTargetPos{0.0f};
    TweenSettings camTweenSettings;

  protected:
    void OnTriggerEntered(Collider& other) override;
};

}  // namespace tether::game

#pragma once
// A trigger volume of a level that glides the main camera to `camTargetPos` with `camTweenSettings`
// whenever a handle enters it; a glide still running is abandoned where it is. While a finger holds a
// handle, the glide waits for the finger to lift: a view that moved under a still finger would carry
// the handle along with the ground point under it.
//
// LevelCamera: a level's own first view, for a board that the game scene's camera does not frame
// (the main camera is placed at `position` when the level starts).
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
    void OnUpdate() override;

  private:
    void Glide(const GameObject& handle);
    Ref<GameObject> waiting_;  // the handle whose entry still waits for its finger to lift
};

class LevelCamera : public Component {
  public:
    static constexpr const char* kTypeName = "LevelCamera";
    static void Describe(FieldBuilder<LevelCamera>& b) { b.Field<&LevelCamera::position>("position"); }

    Vec3 position{0.0f, 13.6f, -5.6f};

  protected:
    void OnSceneStart() override;
};

}  // namespace tether::game

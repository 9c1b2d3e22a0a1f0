#pragma once
// A door panel tied to an end point: it slides to openDirection (an absolute local position) while a
// base occupies that end point, and back to where it was authored when the end point is freed. The
// switch shows the door's colour while open, white while closed. It is the plate of the door's colour
// symbol: while the player's "SYMBOLS_ON" setting is off it is hidden with the symbol, since a blank
// white dot beside the door would mean nothing (the panel itself wears the colour and shows the motion).
//
// OpenDoor and CloseDoor may come in any state: each stops the panel's running tweens and moves it from
// where it is now. The panel is level data; give it a kinematic body so that what it holds back is
// held by physics and let through as it slides away.
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/MeshRenderer.h"
#include "platform/tween/TweenSettings.h"

namespace tether::game {

class DoorMechanic : public Component {
  public:
    static constexpr const char* kTypeName = "DoorMechanic";
    static void Describe(FieldBuilder<DoorMechanic>& b) {
        b.Field<&DoorMechanic::doorToOpen>("doorToOpen").Required();
        b.Field<&DoorMechanic::openDirection>("openDirection").Required();
        b.Field<&DoorMechanic::tweenSettings>("tweenSettings");
        b.Field<&DoorMechanic::tweenSettingsClose>("tweenSettingsClose");
        b.Field<&DoorMechanic::curColor>("curColor");
        b.Field<&DoorMechanic::switchMesh>("switchMesh").Required();
    }
    // A door whose open position is where its panel stands never lets anything through.
    static void CheckData(const DoorMechanic& d, FieldProblems& problems);

    static constexpr float kLeastTravel = 1e-3f;  // world units

    Ref<GameObject> doorToOpen;
    Vec3 openDirection{0, 0, 0};
    TweenSettings tweenSettings;
    TweenSettings tweenSettingsClose;
    Vec3 initialPos{0, 0, 0};
    Color curColor{1, 1, 1, 1};
    Ref<MeshRenderer> switchMesh;

    void OpenDoor();
    void CloseDoor();

  protected:
    void OnCreated() override;
    void OnDestroyed() override;

  private:
    void MoveDoor(const Vec3& target, const TweenSettings& settings, const Color& switchColor);
    void ShowSwitch(bool symbolsOn);

    bool inert_ = false;
    bool subscribed_ = false;
    SubscriptionToken symbolsToken_ = 0;
};

}  // namespace tether::game

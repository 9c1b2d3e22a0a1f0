#pragma once
// Where a colour base's handle must come to rest: a record the bases read and write (the object is
// tagged "Finish"). Only the base named in associatedEndPoint frees an occupied end point; the name is
// kept after freeing.
#include "platform/core/World.h"

namespace tether::game {

class ColorBase;
class DoorMechanic;

class EndPoint : public Component {
  public:
    static constexpr const char* kTypeName = "EndPoint";
    static void Describe(FieldBuilder<EndPoint>& b) {
        b.Field<&EndPoint::thisColor>("thisColor");
        b.Field<&EndPoint::isDoorMechanic>("isDoorMechanic").Required();
        b.Field<&EndPoint::targetAdditionalMechanic>("targetAdditionalMechanic");
    }
    static void CheckData(const EndPoint& e, FieldProblems& problems);

    bool isOccupied = false;
    Ref<ColorBase> associatedEndPoint;
    Color thisColor{1, 1, 1, 1};
    bool isDoorMechanic = false;
    Ref<GameObject> targetAdditionalMechanic;

    // The door of targetAdditionalMechanic, opened or closed; nothing without one (the data check and
    // the validator report it).
    void OpenDoor();
    void CloseDoor();
    // Broken level data (logged once when created): the bases pass over this end point.
    bool inert() const { return inert_; }

  protected:
    void OnCreated() override;

  private:
    DoorMechanic* Door() const;
    bool inert_ = false;
};

}  // namespace tether::game

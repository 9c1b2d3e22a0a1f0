/*
 * Checks an end point's door settings at creation and passes open and close calls on to the door
 * they name. A plain end point has no door, so both calls do nothing.
 */
#include "game/objects/EndPoint.h"

#include "game/objects/DoorMechanic.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"

namespace tether::game {

void EndPoint::OnCreated() {
    inert_ = ReportDataProblems(*this);
}

void EndPoint::CheckData(const EndPoint& e, FieldProblems& problems) {
    if (!e.isDoorMechanic) return;
    if (!e.targetAdditionalMechanic)
        problems.Add("targetAdditionalMechanic", "missing (isDoorMechanic names a door to open)");
    else if (!e.targetAdditionalMechanic->GetComponent<DoorMechanic>())
        problems.Add("targetAdditionalMechanic", "carries no DoorMechanic");
}

DoorMechanic* EndPoint::Door() const {
    // The flag wins over the reference: a target set while isDoorMechanic is false is ignored,
    // here and in the data check.
    if (!isDoorMechanic) return nullptr;
    GameObject* target = targetAdditionalMechanic.Get();
    return target ? target->GetComponent<DoorMechanic>() : nullptr;
}

void EndPoint::OpenDoor() {
    if (DoorMechanic* door = Door()) door->OpenDoor();
}

void EndPoint::CloseDoor() {
    if (DoorMechanic* door = Door()) door->CloseDoor();
}

}  // namespace tether::game

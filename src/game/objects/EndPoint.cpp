#include "game/objects/EndPoint.h"

#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"

namespace tether::game {

void EndPoint::OnCreated() {
    inert_ = ReportDataProblems(*this);
}

void EndPoint::OpenDoor() {
    if (!isDoorMechanic) return;
    if (GameObject* target = targetAdditionalMechanic.Get())
        Log::Write("EndPoint: open door " + ObjectPath(*target));
}

void EndPoint::CloseDoor() {
    if (!isDoorMechanic) return;
    if (GameObject* target = targetAdditionalMechanic.Get())
        Log::Write("EndPoint: close door " + ObjectPath(*target));
}

}  // namespace tether::game

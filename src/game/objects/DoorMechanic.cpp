/*
 * Slides a door panel between its authored local position and openDirection, and recolours the
 * switch to match. OnCreated must record the closed position before any move, since CloseDoor
 * returns to it. Both directions go through MoveDoor, while the switch's visibility follows the
 * symbols setting through a subscription that OnDestroyed ends.
 */
#include "game/objects/DoorMechanic.h"

#include "platform/core/DataCheck.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"

namespace tether::game {

void DoorMechanic::CheckData(const DoorMechanic& d, FieldProblems& problems) {
    const GameObject* panel = d.doorToOpen.Get();
    // Both points are in the panel's local space; less than 0.001 apart counts as no travel.
    if (panel && glm::length(d.openDirection - panel->transform().localPosition()) < kLeastTravel)
        problems.Add("openDirection", "is where doorToOpen already stands: the door would never open");
}

void DoorMechanic::OnCreated() {
    inert_ = ReportDataProblems(*this);
    if (inert_) return;
    initialPos = doorToOpen->transform().localPosition();
    if (auto* panel = doorToOpen->GetComponent<MeshRenderer>()) panel->material().SetColor(curColor);
    if (switchMesh) switchMesh->material().SetColor(Color::White());
    if (UiSystem* ui = world().GetSystem<UiSystem>()) {
        symbolsToken_ = ui->settings().onSymbolsChanged.Subscribe(this, &DoorMechanic::ShowSwitch);
        subscribed_ = true;
        // Applies the present setting at once rather than waiting for the player to change it.
        ShowSwitch(ui->settings().symbolsOn());
    }
}

void DoorMechanic::OnDestroyed() {
    // The systems outlive every component of their world, so the settings are still there.
    if (!subscribed_) return;
    if (UiSystem* ui = world().GetSystem<UiSystem>())
        ui->settings().onSymbolsChanged.Unsubscribe(symbolsToken_);
}

void DoorMechanic::ShowSwitch(bool symbolsOn) {
    if (switchMesh) switchMesh->SetEnabled(symbolsOn);
}

void DoorMechanic::OpenDoor() {
    MoveDoor(openDirection, tweenSettings, curColor);
}

void DoorMechanic::CloseDoor() {
    MoveDoor(initialPos, tweenSettingsClose, Color::White());
}

void DoorMechanic::MoveDoor(const Vec3& target, const TweenSettings& settings, const Color& switchColor) {
    if (inert_ || !doorToOpen) return;
    TweenSystem& tweens = TweenSystem::Of(world());
    Transform& panel = doorToOpen->transform();
    // Without this, a door closed halfway through opening would have two tweens pulling its
    // position in different directions.
    tweens.Kill(panel);
    tweens.LocalMove(panel, target, settings);
    if (switchMesh) switchMesh->material().SetColor(switchColor);
}

}  // namespace tether::game

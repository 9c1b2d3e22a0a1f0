/*
 * Drives a draggable handle as a physics body and keeps its ColorBase informed. MoveTo accepts a
 * target or breaks the chain, MoveToTargetPosition turns the remaining gap into velocity, and Stop
 * freezes the body and has the base look for an end point. Dragging relies on OnSceneStart having
 * fetched the body and start position.
 */
#include "game/objects/Handle.h"

#include <vector>

#include "game/feedback/SoundsManager.h"
#include "game/objects/Raycaster.h"
#include "game/puzzle/ColorBase.h"
#include "platform/core/DataCheck.h"

namespace tether::game {

namespace {
// The data check and OnCreated both use this, so they agree on which sphere counts when there are
// several.
SphereCollider* LastTriggerSphere(const GameObject& object) {
    SphereCollider* last = nullptr;
    for (const auto& c : object.components())
        if (auto* s = dynamic_cast<SphereCollider*>(c.get()); s && s->isTrigger) last = s;
    return last;
}
}  // namespace

void Handle::CheckData(const Handle& h, FieldProblems& problems) {
    FindSecondOfItsType(h, problems);
    if (!h.gameObject().GetComponent<Rigidbody>()) problems.Add("rig", "the object carries no Rigidbody");
    if (!LastTriggerSphere(h.gameObject()))
        problems.Add("handleCollider", "the object carries no trigger SphereCollider");
}

void Handle::OnCreated() {
    inert_ = ReportDataProblems(*this);
    if (SphereCollider* sphere = LastTriggerSphere(gameObject())) {
        handleCollider = sphere;
        // Changes the collider itself, so it must run once; a second pass would scale the radius
        // again.
        sphere->radius /= kTriggerShrink;
    }
}

void Handle::OnSceneStart() {
    rig = GetComponent<Rigidbody>();
    targetPosition = transform().position();
    initialPosition = targetPosition;
    transform().SetLocalScale(Vec3(kSceneScale));
}

void Handle::AssociateColorBase(ColorBase* _colorBase) {
    colorBase = _colorBase;
}

void Handle::SetColor(const std::shared_ptr<Material>& baseMaterial, bool playMode) {
    MeshRenderer* r = renderer.Get();
    if (!r || !baseMaterial) return;
    if (playMode)
        r->SetMaterial(*baseMaterial);
    else
        r->SetSharedMaterial(baseMaterial);
}

void Handle::MoveToTargetPosition() {
    if (inert_) return;
    // Speed is proportional to the gap: 0.5 units away with a moveSpeed of 2 gives 0.5 * 2 * 5 =
    // 5. It has to be called again as the handle moves, so that the speed falls off near the
    // target.
    if (Rigidbody* body = rig.Get())
        body->velocity = (targetPosition - transform().position()) * moveSpeed * 5.0f;
}

void Handle::MoveTo(const Vec3& _targetPosition) {
    ColorBase* base = colorBase.Get();
    Rigidbody* body = rig.Get();
    if (inert_ || !base || !body) return;
    base->pickedUpAfterValid();
    // Undoes the kinematic state that Stop leaves behind.
    if (body->isKinematic) body->isKinematic = false;
    if (base->WillReachMaxLength(_targetPosition)) {
        // The refused target is not stored, so the break happens at the last accepted one, passed
        // as ground x and z.
        base->BreakChain(Vec2(targetPosition.x, targetPosition.z));
        // The drag input lets go (which stops the handle once more); without one, stop it here.
        if (Raycaster* drag = Raycaster::Instance.Get())
            drag->releaseHandle();
        else
            Stop();
        if (SoundsManager* sounds = SoundsManager::instance.Get()) sounds->playChainBreak();
    } else {
        targetPosition = _targetPosition;
    }
    UpdateBaseLine();
}

void Handle::UpdateBaseLine() {
    if (ColorBase* base = colorBase.Get()) base->UpdateLine(transform().position());
}

void Handle::Stop() {
    Rigidbody* body = rig.Get();
    if (inert_ || !body) return;
    body->velocity = Vec3(0.0f);
    body->angularVelocity = Vec3(0.0f);
    body->isKinematic = true;
    // Drops what was left of the drag; otherwise a later MoveToTargetPosition would set off
    // towards the old target.
    targetPosition = transform().position();
    UpdateBaseLine();
    // Comes last, so that the base checks a handle at rest with its line up to date.
    if (ColorBase* base = colorBase.Get()) base->CheckForEndPoint();
}

void Handle::ResetHandle() {
    if (inert_) return;
    gameObject().SetActive(true);
    // Must come before Stop, which takes its target and the line's end from the present position.
    transform().SetPosition(initialPosition);
    if (MeshRenderer* r = renderer.Get()) r->SetEnabled(true);
    Stop();
}

void Handle::Lock() {
    // Only hides the handle; its body and collider stay as they are. ResetHandle or enableRenderer
    // shows it again.
    if (MeshRenderer* r = renderer.Get()) r->SetEnabled(false);
}

void Handle::enableRenderer() {
    if (MeshRenderer* r = renderer.Get()) r->SetEnabled(true);
}

Color Handle::GetColor() const {
    const ColorBase* base = colorBase.Get();
    return base ? base->GetColor() : Color::White();
}

}  // namespace tether::game

/*
 * Carries one shape from tap to release. RotateShape hangs the shape under its holder and tweens
 * the holder; a contact meanwhile just sets didHitSomething, and the tween's next update acts on
 * it by undoing the turn. Completion clears both flags and, after a clean turn, frees the body
 * until a delayed call freezes it again. Once the trigger sets finished, the later callbacks
 * return at once, so none of them pulls a released shape back.
 */
#include "game/shapes/ShapeObject.h"

#include "game/feedback/SoundsManager.h"
#include "game/flow/GameController.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/services/Haptics.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

namespace {
void PlayGeneral(int index) {
    if (SoundsManager* s = SoundsManager::instance.Get()) s->PlaySoundByIndex(index);
}
}  // namespace

void ShapeObject::OnCreated() {
    // Without its holder the shape has nothing to turn about: a tap on it does nothing.
    inert_ = ReportDataProblems(*this);
    myRB = GetComponent<Rigidbody>();
    originalParent = ParentObject();
    if (GameObject* holder = connectedHolder.Get())
        connectorHolderCollider = holder->GetComponent<Collider>();
    // Saved before OnSceneStart freezes the body, which overwrites the constraints with All; a
    // clean turn puts these back.
    if (Rigidbody* rb = myRB.Get()) originalRBConstraints = rb->constraints;
    if (!myRB) Log::Write("ShapeObject '" + gameObject().name() + "': no Rigidbody on the shape's root");
    if (connectedHolder && !connectorHolderCollider)
        Log::Write("ShapeObject '" + gameObject().name() + "': connectedHolder has no collider");
}

GameObject* ShapeObject::ParentObject() const {
    Transform* parent = transform().parent();
    return parent ? &parent->gameObject() : nullptr;
}

void ShapeObject::ReturnToOriginalParent() {
    GameObject* parent = originalParent.Get();
    transform().SetParent(parent ? &parent->transform() : nullptr, true);
}

void ShapeObject::Freeze() {
    if (Rigidbody* rb = myRB.Get()) {
        rb->isKinematic = true;
        rb->constraints = RigidbodyConstraints::All;
    }
}

void ShapeObject::OnSceneStart() {
    Freeze();
}

void ShapeObject::RotateShape() {
    GameController* gc = GameController::Instance.Get();
    // A release leaves isRotating true, so a finished shape takes no more taps. A refused tap
    // returns before a move is spent.
    if (inert_ || !gc || gc->movesCount < 1 || isRotating) return;
    GameObject* holder = connectedHolder.Get();
    if (!holder) return;
    isRotating = true;
    processFailDidHitSomething = false;
    // Read before the reparenting below, since afterwards the parent is the holder. Null stands
    // for the scene root.
    originalParent = ParentObject();
    transform().SetParent(&holder->transform(), true);
    preRotateRotation = transform().rotation();
    preRotatePosition = transform().position();
    gc->DecrementMoves();
    PlayGeneral(4);
    if (auto* tweens = world().GetSystem<TweenSystem>()) {
        // The callbacks hold a Ref because the tween runs on the holder and may outlast the shape;
        // they do nothing once it is gone.
        Ref<ShapeObject> self(this);
        tweens->LocalRotateBy(holder->transform(), Vec3(0, 0, 90), TweenSettings(kTurnSeconds))
            .OnUpdate([self] {
                if (ShapeObject* s = self.Get()) s->OnRotationStep();
            })
            .OnComplete([self] {
                if (ShapeObject* s = self.Get()) s->OnRotationComplete();
            });
    }
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->MediumImpact();
}

void ShapeObject::OnContactBegan(const Contact& contact) {
    if (finished || !isRotating || didHitSomething) return;
    if (!contact.otherObject || !contact.otherObject->CompareTag("ShapeObject")) return;
    didHitSomething = true;
    if (GameController* gc = GameController::Instance.Get())
        gc->CollideObjectHit(contact.pointCount > 0 ? contact.points[0] : transform().position());
}

void ShapeObject::OnRotationStep() {
    // didHitSomething stays set until the turn completes, so processFailDidHitSomething limits the
    // undo, its sound and its fail check to one run per turn.
    if (processFailDidHitSomething || !didHitSomething || finished) return;
    // Leaves the holder first, so that any further turning of it cannot carry the shape off the
    // pose restored below.
    ReturnToOriginalParent();
    Rigidbody* rb = myRB.Get();
    if (rb) {
        rb->velocity = Vec3(0);
        rb->angularVelocity = Vec3(0);
    }
    transform().SetRotation(preRotateRotation);
    transform().SetPosition(preRotatePosition);
    Freeze();
    if (auto* tweens = world().GetSystem<TweenSystem>()) {
        tweens->Pause(&gameObject());
        tweens->Kill(&gameObject());
    }
    if (GameController* gc = GameController::Instance.Get()) gc->checkFail();
    PlayGeneral(2);
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->Failure();
    processFailDidHitSomething = true;
}

void ShapeObject::OnRotationComplete() {
    if (finished) return;
    ReturnToOriginalParent();
    if (!didHitSomething) {
        if (Rigidbody* rb = myRB.Get()) {
            rb->isKinematic = false;
            rb->constraints = originalRBConstraints;
            rb->velocity = Vec3(0);
            rb->angularVelocity = Vec3(0);
        }
        if (auto* tweens = world().GetSystem<TweenSystem>()) {
            Ref<ShapeObject> self(this);
            tweens->DelayedCall(
                kFreeSeconds,
                [self] {
                    if (ShapeObject* s = self.Get()) s->ReturnToRestingState();
                },
                /*ignoreTimeScale=*/true);
        }
    }
    didHitSomething = false;
    isRotating = false;
}

void ShapeObject::ReturnToRestingState() {
    // A shape released during its free run must keep falling; without this test the delayed call
    // would freeze it in mid-air.
    if (finished) return;
    Freeze();
    didHitSomething = false;
    // After a clean turn the fail check waits until here, because the last move may still release
    // the shape during the free run.
    if (GameController* gc = GameController::Instance.Get()) gc->checkFail();
}

void ShapeObject::OnTriggerEntered(Collider& other) {
    Log::Info(other.gameObject().name() + " (" + other.type().name + ")");
    // Another shape's holder does nothing here. If OnCreated found no holder collider, the stored
    // reference is null, matches no collider, and the shape is never released.
    if (!other.gameObject().CompareTag("Holder") || connectorHolderCollider.Get() != &other) return;
    // Detached before the holder shrinks to zero scale, which would shrink a child along with it.
    transform().SetParent(nullptr, true);
    Rigidbody* rb = myRB.Get();
    if (rb) rb->constraints = RigidbodyConstraints::None;
    finished = true;
    other.SetEnabled(false);
    auto* tweens = world().GetSystem<TweenSystem>();
    if (GameObject* holder = connectedHolder.Get(); holder && tweens)
        tweens->Scale(holder->transform(), Vec3(0), TweenSettings(0.5f));
    isRotating = true;
    if (tweens) {
        tweens->Pause(&gameObject());
        tweens->Kill(&gameObject());
    }
    if (rb) {
        rb->isKinematic = false;
        rb->AddImpulse(Vec3(0, 0, 3));
    }
    PlayGeneral(5);
    SetEnabled(false);
}

}  // namespace tether::game

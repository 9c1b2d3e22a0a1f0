/*
 * Turns a handle's contact with the key into an unlock. The contact callback climbs from the key
 * to its lock and passes on the handle's colour; DoUnlock compares the colours and starts a turn
 * and a jump on the key, and the end of the jump calls HideLock. The lock counts as unlocked while
 * the key is still in the air, so the hiding step hangs on the jump alone.
 */
#include "game/objects/LockMechanic.h"

#include "game/feedback/SoundsManager.h"
#include "game/objects/Handle.h"
#include "game/objects/TweenAnimEditor.h"
#include "game/puzzle/ColorBase.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/services/Haptics.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

namespace {

void Tint(GameObject* object, const Color& color) {
    if (!object) return;
    if (auto* renderer = object->GetComponent<MeshRenderer>()) renderer->material().SetColor(color);
}

void PlayGeneral(int32_t index) {
    if (SoundsManager* sounds = SoundsManager::instance.Get()) sounds->PlaySoundByIndex(index);
}

}  // namespace

void LockMechanic::OnCreated() {
    inert_ = ReportDataProblems(*this);
    if (inert_) return;
    Tint(lockMesh.Get(), lockMechanicColor);
    Tint(keyOBJ.Get(), lockMechanicColor);
}

// A missing key or jump target returns before isAlreadyUnlocked is set, so a later bump runs the
// same checks again.
void LockMechanic::DoUnlock(const Color& handleColor) {
    if (inert_ || isAlreadyUnlocked) return;
    if (!ColorsEqual(handleColor, lockMechanicColor)) return;
    if (!keyOBJ || !keyJumpTargetPos) {
        Log::Write("LockMechanic: " + gameObject().name() + " has no key or jump target; it stays locked");
        return;
    }
    TweenSystem& tweens = TweenSystem::Of(world());
    Transform& key = keyOBJ->transform();
    // Ends tweens already running on the key, which would otherwise compete with the turn and the
    // jump for its pose.
    tweens.Kill(key);
    tweens.LocalRotate(key, targetRotationKeyAfterUnlock, TweenSettings(kKeyTurnSeconds));
    // The callback runs 1.2 seconds later, when the lock may be gone; through the Ref it then does
    // nothing.
    Ref<LockMechanic> self(this);
    TweenAnimEditor::Jump(key, keyJumpTargetPos->transform().position(), kKeyJumpSeconds, kKeyJumpHeight, 1)
        .OnComplete([self] {
            if (LockMechanic* lock = self.Get()) lock->HideLock();
        });
    isAlreadyUnlocked = true;
    // Without its collider the flying key neither blocks the handle nor reports further contacts.
    if (auto* collider = keyOBJ->GetComponent<Collider>()) collider->SetEnabled(false);
    if (ParticleEffect* sparks = unlockParticle.Get()) sparks->Play();
    PlayGeneral(0);
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->MediumImpact();
}

void LockMechanic::HideLock() {
    if (ParticleEffect* poof = poofPS.Get()) {
        // Detached first, so that deactivating the lock and key below cannot switch the effect off
        // if it sits under one of them.
        poof->transform().SetParent(nullptr, /*keepWorldPose=*/true);
        poof->Play();
    }
    PlayGeneral(1);
    if (lockOBJ) lockOBJ->SetActive(false);
    if (keyOBJ) keyOBJ->SetActive(false);
}

void KeyOBJ::OnContactBegan(const Contact& contact) {
    if (!contact.otherCollider) return;
    const Handle* handle = contact.otherCollider->gameObject().GetComponent<Handle>();
    if (!handle) return;
    const Transform* holder = transform().parent();
    const Transform* root = holder ? holder->parent() : nullptr;
    LockMechanic* lock = root ? root->gameObject().GetComponent<LockMechanic>() : nullptr;
    if (!lock) {
        Log::Write("KeyOBJ: " + gameObject().name() + " has no LockMechanic two levels up");
        return;
    }
    lock->DoUnlock(handle->GetColor());
}

}  // namespace tether::game

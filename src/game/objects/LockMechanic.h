#pragma once
// A lock and its key. A handle of the lock's colour that bumps the key opens the lock: the key turns
// and jumps onto its target while lock and key stay visible, then both vanish with a poof. Until then
// the key is a solid body in the handle's way; a handle of another colour changes nothing.
//
// The key's object sits two levels below the lock's root (root / holder / key). The lock counts as
// opened from the bump on; a second bump does nothing.
#include "platform/core/World.h"
#include "platform/render/ParticleEffect.h"

namespace tether::game {

class LockMechanic : public Component {
  public:
    static constexpr const char* kTypeName = "LockMechanic";
    static constexpr float kKeyTurnSeconds = 0.5f;
    static constexpr float kKeyJumpSeconds = 1.2f;
    static constexpr float kKeyJumpHeight = 3.0f;
    static void Describe(FieldBuilder<LockMechanic>& b) {
        b.Field<&LockMechanic::lockOBJ>("lockOBJ").Required();
        b.Field<&LockMechanic::keyOBJ>("keyOBJ").Required();
        b.Field<&LockMechanic::lockMechanicColor>("lockMechanicColor").Required();
        b.Field<&LockMechanic::lockMesh>("lockMesh").Required();
        b.Field<&LockMechanic::unlockParticle>("unlockParticle");
        b.Field<&LockMechanic::poofPS>("poofPS");
        b.Field<&LockMechanic::targetRotationKeyAfterUnlock>("targetRotationKeyAfterUnlock");
        b.Field<&LockMechanic::keyJumpTargetPos>("keyJumpTargetPos").Required();
    }

    Ref<GameObject> lockOBJ;
    Ref<GameObject> keyOBJ;
    bool isAlreadyUnlocked = false;
    Color lockMechanicColor{1, 1, 1, 1};
    Ref<GameObject> lockMesh;
    Ref<ParticleEffect> unlockParticle;
    Ref<ParticleEffect> poofPS;
    Vec3 targetRotationKeyAfterUnlock{0, 0, 0};
    Ref<GameObject> keyJumpTargetPos;

    void DoUnlock(const Color& handleColor);
    void HideLock();

  protected:
    void OnCreated() override;

  private:
    bool inert_ = false;
};

// The key of a lock: reports a handle's bump to the lock two levels up.
class KeyOBJ : public Component {
  public:
    static constexpr const char* kTypeName = "KeyOBJ";
    static void Describe(FieldBuilder<KeyOBJ>&) {}

  protected:
    void OnContactBegan(const Contact& contact) override;
};

}  // namespace tether::game

#pragma once
// Keeps its object at the world position of `target` every frame (the rotation is its own), so that
// an object of a physical chain can follow another one.
#include "platform/core/World.h"

namespace tether::game {

class ChainHandle : public Component {
  public:
    static constexpr const char* kTypeName = "ChainHandle";
    static void Describe(FieldBuilder<ChainHandle>& b) { b.Field<&ChainHandle::target>("target"); }

    Ref<GameObject> target;

  protected:
    void OnUpdate() override {
        // Set only when it differs: an object set again in place counts as moved, and its body would
        // never rest.
        const GameObject* t = target.Get();
        if (t && t->transform().position() != transform().position())
            transform().SetPosition(t->transform().position());
    }
};

}  // namespace tether::game

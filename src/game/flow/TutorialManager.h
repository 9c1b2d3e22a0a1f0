#pragma once
// Holds the tutorial overlays that a level may switch on (by index). An overlay teaches one thing at
// the start of a level; the first move spent puts it away (HideShown).
#include <vector>

#include "platform/core/World.h"

namespace tether::game {

class TutorialManager : public Component {
  public:
    static constexpr const char* kTypeName = "TutorialManager";
    static void Describe(FieldBuilder<TutorialManager>& b) {
        b.Field<&TutorialManager::tutorials>("tutorials");
    }
    static inline Ref<TutorialManager> INSTANCE;
    std::vector<Ref<GameObject>> tutorials;

    void HideShown() {
        for (auto& t : tutorials)
            if (GameObject* o = t.Get(); o && o->activeSelf()) o->SetActive(false);
    }

  protected:
    void OnCreated() override { INSTANCE = this; }
};

// Holds environment objects, all switched off when the game scene loads.
class EnvironmentManager : public Component {
  public:
    static constexpr const char* kTypeName = "EnvironmentManager";
    static void Describe(FieldBuilder<EnvironmentManager>& b) {
        b.Field<&EnvironmentManager::environments>("environments");
    }
    static inline Ref<EnvironmentManager> INSTANCE;
    std::vector<Ref<GameObject>> environments;

  protected:
    void OnCreated() override {
        for (auto& e : environments)
            if (GameObject* o = e.Get()) o->SetActive(false);
        INSTANCE = this;
    }
};

}  // namespace tether::game

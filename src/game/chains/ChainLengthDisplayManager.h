#pragma once
// One label per chain visual of the level, one unit above its base, showing how much line length the
// base has left (whole units, truncated toward zero). Rebuilt on every level spawn; the label texts
// are rewritten every frame.
//
// Each label lies on a plate of its own, so it reads the same over every line colour and the board; the plate
// turns red while less than one unit of line is left. Lives outside the levels. Owns the labels under
// displaysParent: child i is the label of fakeChainManagers[i]. A chain visual that goes with its level reads
// as empty until the next rebuild.
#include <vector>

#include "game/chains/FakeChainManager.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether::game {

class ChainLengthDisplayManager : public Component {
  public:
    static constexpr const char* kTypeName = "ChainLengthDisplayManager";
    static void Describe(FieldBuilder<ChainLengthDisplayManager>& b) {
        b.Field<&ChainLengthDisplayManager::displayTemplate>("displayTemplate").Required();
        b.Field<&ChainLengthDisplayManager::displaysParent>("displaysParent").Required();
    }

    TemplateRef displayTemplate;
    Ref<GameObject> displaysParent;
    std::vector<Ref<FakeChainManager>> fakeChainManagers;

    // The rebuild, on LevelManager.OnLevelSpawned.
    void Configure();
    void CreateDisplays();
    void UpdateDisplays();

  protected:
    void OnCreated() override;
    void OnUpdate() override { UpdateDisplays(); }
    void OnDestroyed() override;

  private:
    static constexpr float kWarnBelow = 1.0f;
    // Under the template's white text: 5.6:1.
    static constexpr Color kWarnPlate{0.78f, 0.16f, 0.16f, 1};

    SubscriptionToken spawnedToken_ = 0;
    Color plateColor_{0, 0, 0, 0};          // the template's own plate
    std::vector<FakeChainManager*> found_;  // scratch of the scene query, reused
};

}  // namespace tether::game

#pragma once
// Keeps the goal panel showing what the player still has to do: for each chain colour of the level,
// the number of its rings (colour bases) not yet valid, and after them the number of shape pieces not
// yet dropped (one entry from `shapesEntry`). Fills the panel through the goal manager when a level is
// spawned and steps it whenever a base becomes valid or breaks, or a piece drops. `caption` (a label
// that says what the numbers count) is shown while the panel has entries.
//
// Lives in the game scene beside the goal manager. A level with neither bases nor pieces shows no goals.
#include <memory>
#include <vector>

#include "game/chains/GoalManager.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether::game {

class ColorBase;
class ChainInfo;
class ShapeObject;

class LevelGoals : public Component {
  public:
    static constexpr const char* kTypeName = "LevelGoals";
    static void Describe(FieldBuilder<LevelGoals>& b) {
        b.Field<&LevelGoals::shapesEntry>("shapesEntry");
        b.Field<&LevelGoals::caption>("caption");
    }

    TemplateRef shapesEntry;
    Ref<GameObject> caption;

  protected:
    void OnCreated() override;
    void OnUpdate() override;
    void OnDestroyed() override;

  private:
    void FillPanel();
    // The bases' validity settles after the events that announce it: count on the next update.
    void MarkDirty() { dirty_ = true; }

    bool dirty_ = false;
    std::vector<SubscriptionToken> tokens_;
    int32_t ShapesLeft() const;

    std::vector<ColorBase*> bases_;     // scratch of the scene query, reused
    std::vector<ShapeObject*> shapes_;  // the level's pieces, gathered when the panel is filled
    Ref<ChainInfo> shapesInfo_;
    int32_t shapesShown_ = -1;
    std::vector<Color> colors_;  // scratch: the panel's colours, in order
    std::shared_ptr<GoalManager::ColorDataList> counts_ = std::make_shared<GoalManager::ColorDataList>();
};

}  // namespace tether::game

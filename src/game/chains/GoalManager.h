#pragma once
// The goal panel: one count per chain colour, shown by one goal entry (ChainInfo) per colour that was
// present when PrepareGoals ran. Counts are stepped up or down per colour or replaced wholesale;
// colours match by colour equality. Registered as INSTANCE when created.
//
// Goal entries are children of GoalsContainer and live as long as it does or until ResetGoals; the
// lists only grow between resets (StepGoal swaps the count list for the caller's).
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/feedback/ColorSymbol.h"
#include "platform/core/World.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tether::game {

class ColorBase;

struct ColorData {
    Color color{1, 1, 1, 1};
    int32_t count = 0;
    ColorData() = default;
    ColorData(const Color& c, int32_t n) : color(c), count(n) {}
    static void Describe(StructBuilder<ColorData>& b) {
        b.Field<&ColorData::color>("color");
        b.Field<&ColorData::count>("count");
    }
};

class ChainInfo : public Component {
  public:
    static constexpr const char* kTypeName = "ChainInfo";
    static void Describe(FieldBuilder<ChainInfo>& b) {
        b.Field<&ChainInfo::chainImage>("chainImage").Required();
        b.Field<&ChainInfo::chainAmount>("chainAmount").Required();
        b.Field<&ChainInfo::chainSymbol>("chainSymbol");
    }
    static constexpr float kSymbolSize = 50;  // pixels, on the swatch

    Ref<Image> chainImage;
    Ref<Text> chainAmount;
    // Optional: shows the symbol that the level's pieces of this colour carry.
    Ref<ColorSymbol> chainSymbol;
    int32_t count = 0;
    Color colorInfo{1, 1, 1, 1};

    void UpdateChainInfoDisplay();
    // Shows on chainSymbol the symbol of the level's elements of colorInfo (none when no element of
    // that colour carries one).
    void ShowSymbolFrom(World& level);
};

class GoalManager : public Component {
  public:
    static constexpr const char* kTypeName = "GoalManager";
    static void Describe(FieldBuilder<GoalManager>& b) {
        b.Field<&GoalManager::ChainInfo>("ChainInfo").Required();
        b.Field<&GoalManager::GoalsContainer>("GoalsContainer").Required();
        b.Field<&GoalManager::authoredColorData_>("colorDataList");
        b.Field<&GoalManager::allChainInfos>("allChainInfos");
    }
    using ColorDataList = std::vector<ColorData>;

    static inline Ref<GoalManager> INSTANCE;
    TemplateRef ChainInfo;
    Ref<GameObject> GoalsContainer;
    // Shared so that StepGoal can adopt the caller's list itself rather than a copy.
    std::shared_ptr<ColorDataList> colorDataList = std::make_shared<ColorDataList>();
    std::vector<Ref<game::ChainInfo>> allChainInfos;

    // Empties the panel: no goal entries (their objects destroyed), no counts. A level built again
    // (a retry in place, an author's reload) starts from here.
    void ResetGoals();
    // One count per base of each chain colour, added to what the list holds; one goal entry per entry.
    void PrepareGoals(std::span<ColorBase* const> allColorsInLevel);
    // The same from the bases' chain colours, in base order.
    void PrepareGoals(std::span<const Color> chainColors);
    void DecreaseGoal(const Color& c);
    void IncreaseGoal(const Color& c);
    void StepGoal(std::shared_ptr<ColorDataList> stepColorData);
    void UpdateGoalGUI();

  protected:
    void OnCreated() override;

  private:
    ColorData* Find(const Color& c);
    void AddColorData(const Color& color, int32_t count);
    void ModifyCount(const Color& color, int32_t amount);
    void UpdateAllChainInfos();

    ColorDataList authoredColorData_;  // the level data, adopted as colorDataList when created
    std::vector<Color> chainColors_;   // scratch of PrepareGoals, reused
};

}  // namespace tether::game

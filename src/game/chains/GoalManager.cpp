/*
 * Keeps one count per colour in colorDataList and mirrors it into the goal entries under
 * GoalsContainer. PrepareGoals adds to the counts and builds the entries. Later changes go through
 * ModifyCount, or through a whole list handed to StepGoal; UpdateAllChainInfos then copies counts
 * into the entries and UpdateGoalGUI writes them to the images and texts. Entries find their count
 * by colour, not by position, so the two lists may differ in length.
 */
#include "game/chains/GoalManager.h"

#include <algorithm>

#include "game/chains/FakeChainManager.h"
#include "game/puzzle/ColorBase.h"
#include "platform/core/Log.h"
#include "platform/ui/UiFlowKit.h"

namespace tether::game {

void ChainInfo::UpdateChainInfoDisplay() {
    if (chainImage) chainImage->color = colorInfo;
    if (chainAmount) chainAmount->SetNumber(count);
}

void ChainInfo::ShowSymbolFrom(World& level) {
    ColorSymbol* target = chainSymbol.Get();
    if (!target) return;
    const ColorSymbol* source = ColorSymbol::FindFor(level, colorInfo);
    target->ShowAsImage(source ? source->symbol : SymbolKind::None, colorInfo, kSymbolSize);
}

void GoalManager::OnCreated() {
    INSTANCE = this;
    *colorDataList = authoredColorData_;
}

void GoalManager::ResetGoals() {
    if (GoalsContainer) UiFlowKit::DestroyAllChildren(GoalsContainer->transform());
    allChainInfos.clear();
    // A fresh list: the one the last StepGoal adopted stays its caller's.
    colorDataList = std::make_shared<ColorDataList>();
}

// Linear search where the first match wins. The pointer goes into the vector itself, so it must
// not be kept across an added colour or a replaced list.
ColorData* GoalManager::Find(const Color& c) {
    for (ColorData& d : *colorDataList)
        if (ColorsEqual(d.color, c)) return &d;
    return nullptr;
}

void GoalManager::AddColorData(const Color& color, int32_t count) {
    if (ColorData* d = Find(color))
        d->count += count;
    else
        colorDataList->emplace_back(color, count);
}

// The count stops at zero: 1 lowered by 1 gives 0, and lowering again leaves 0. An unknown colour
// gets a count here but no goal entry on the panel.
void GoalManager::ModifyCount(const Color& color, int32_t amount) {
    if (ColorData* d = Find(color))
        d->count = std::max(0, d->count + amount);
    else
        colorDataList->emplace_back(color, std::max(0, amount));
}

void GoalManager::PrepareGoals(std::span<ColorBase* const> allColorsInLevel) {
    chainColors_.clear();
    for (ColorBase* base : allColorsInLevel)
        if (base && base->fakeChainManager) chainColors_.push_back(base->fakeChainManager->chainColor);
    PrepareGoals(std::span<const Color>(chainColors_));
}

void GoalManager::PrepareGoals(std::span<const Color> chainColors) {
    // Repeated colours are what makes the count: red, red, blue on an empty list gives red 2 and
    // blue 1, hence two entries below.
    for (const Color& c : chainColors) AddColorData(c, 1);
    if (!ChainInfo.root || !GoalsContainer) {
        Log::Write("GoalManager: no ChainInfo template or GoalsContainer; goals are counted but not shown");
        return;
    }
    for (const ColorData& d : *colorDataList) {
        GameObject* entry = world().Instantiate(*ChainInfo.root, &GoalsContainer->transform());
        auto* info = entry->GetComponent<game::ChainInfo>();
        if (!info) {
            Log::Write("GoalManager: the ChainInfo template " + ChainInfo.path +
                       " has no ChainInfo at its root");
            continue;
        }
        info->colorInfo = d.color;
        info->count = d.count;
        // Needs colorInfo set first, since the symbol is looked up by that colour.
        info->ShowSymbolFrom(world());
        allChainInfos.emplace_back(info);
    }
    UpdateGoalGUI();
}

void GoalManager::UpdateAllChainInfos() {
    for (const Ref<game::ChainInfo>& ref : allChainInfos) {
        game::ChainInfo* info = ref.Get();
        if (!info) continue;
        // An entry whose colour is not in the list keeps its last number.
        if (const ColorData* d = Find(info->colorInfo)) {
            info->count = d->count;
            info->colorInfo = d->color;
            info->UpdateChainInfoDisplay();
        }
    }
}

void GoalManager::DecreaseGoal(const Color& c) {
    ModifyCount(c, -1);
    UpdateAllChainInfos();
    UpdateGoalGUI();
}

void GoalManager::IncreaseGoal(const Color& c) {
    ModifyCount(c, +1);
    UpdateAllChainInfos();
    UpdateGoalGUI();
}

void GoalManager::StepGoal(std::shared_ptr<ColorDataList> stepColorData) {
    // A null list keeps the present counts and only refreshes the panel. An adopted list stays
    // shared, so a later DecreaseGoal or IncreaseGoal changes the caller's list too.
    if (stepColorData) colorDataList = std::move(stepColorData);
    UpdateAllChainInfos();
    UpdateGoalGUI();
}

void GoalManager::UpdateGoalGUI() {
    for (const Ref<game::ChainInfo>& ref : allChainInfos)
        if (game::ChainInfo* info = ref.Get()) info->UpdateChainInfoDisplay();
}

}  // namespace tether::game

#include "game/chains/LevelGoals.h"

#include "game/chains/FakeChainManager.h"
#include "game/flow/LevelManager.h"
#include "game/puzzle/ColorBase.h"

namespace tether::game {

void LevelGoals::OnCreated() {
    tokens_.push_back(LevelManager::OnLevelSpawned.Subscribe(this, &LevelGoals::FillPanel));
    tokens_.push_back(ColorBase::onColorBaseValid.Subscribe(this, &LevelGoals::MarkDirty));
    tokens_.push_back(ColorBase::onColorBaseBroken.Subscribe(this, &LevelGoals::MarkDirty));
    tokens_.push_back(ColorBase::onColorBaseBrokenAtPosition.Subscribe(this, [this](Vec3) { MarkDirty(); }));
}

void LevelGoals::OnDestroyed() {
    LevelManager::OnLevelSpawned.Unsubscribe(tokens_[0]);
    ColorBase::onColorBaseValid.Unsubscribe(tokens_[1]);
    ColorBase::onColorBaseBroken.Unsubscribe(tokens_[2]);
    ColorBase::onColorBaseBrokenAtPosition.Unsubscribe(tokens_[3]);
}

void LevelGoals::FillPanel() {
    GoalManager* goals = GoalManager::INSTANCE.Get();
    if (!goals) return;
    goals->ResetGoals();
    bases_.clear();
    world().FindObjectsOfType(bases_);
    goals->PrepareGoals(std::span<ColorBase* const>(bases_));
    dirty_ = false;
}

void LevelGoals::OnUpdate() {
    if (!dirty_) return;
    dirty_ = false;
    GoalManager* goals = GoalManager::INSTANCE.Get();
    if (!goals) return;
    // Every colour keeps its entry; its count is the number of its bases still to make valid.
    // The panel shares the list it was last given (counts_ itself, after the first step): read its
    // colours before refilling it.
    colors_.clear();
    for (const ColorData& d : *goals->colorDataList) colors_.push_back(d.color);
    counts_->clear();
    for (const Color& c : colors_) counts_->emplace_back(c, 0);
    bases_.clear();
    world().FindObjectsOfType(bases_);
    for (ColorBase* base : bases_) {
        if (base->IsValid() || !base->fakeChainManager) continue;
        for (ColorData& d : *counts_)
            if (ColorsEqual(d.color, base->fakeChainManager->chainColor)) ++d.count;
    }
    goals->StepGoal(counts_);
}

}  // namespace tether::game

/*
 * Feeds the goal panel from the state of the level. A spawned level causes a full rebuild through
 * GoalManager, while base events only set dirty_, so several events between two updates cost one
 * recount. Shape pieces are polled on update instead, and their entry is written here directly
 * because it is not in the manager's allChainInfos.
 */
#include "game/chains/LevelGoals.h"

#include "game/chains/FakeChainManager.h"
#include "game/flow/LevelManager.h"
#include "game/puzzle/ColorBase.h"
#include "game/shapes/ShapeObject.h"
#include "platform/core/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiFlowKit.h"

namespace tether::game {

void LevelGoals::OnCreated() {
    // The order of these four pushes must match OnDestroyed, which unsubscribes by index.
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
    // Must come before PrepareGoals, which adds to existing counts. It also gives the manager a
    // new list, so the fill does not write into counts_, which the manager may still share from
    // the last step.
    goals->ResetGoals();
    bases_.clear();
    world().FindObjectsOfType(bases_);
    goals->PrepareGoals(std::span<ColorBase* const>(bases_));
    shapes_.clear();
    world().FindObjectsOfType(shapes_);
    shapesInfo_ = nullptr;
    // No real count is -1, so the next update writes the number even when no piece is left.
    shapesShown_ = -1;
    if (!shapes_.empty() && shapesEntry.root && goals->GoalsContainer) {
        GameObject* entry = world().Instantiate(*shapesEntry.root, &goals->GoalsContainer->transform());
        shapesInfo_ = entry->GetComponent<ChainInfo>();
        // UpdateChainInfoDisplay paints the swatch with colorInfo, so without this copy the
        // default white would replace the template's colour.
        if (ChainInfo* info = shapesInfo_.Get()) {
            // The entry keeps the colour its template gives its swatch.
            if (info->chainImage) info->colorInfo = info->chainImage->color;
        } else {
            Log::Write("LevelGoals: the shapes entry " + shapesEntry.path + " has no ChainInfo at its root");
        }
    }
    if (GameObject* c = caption.Get()) c->SetActive(!goals->allChainInfos.empty() || shapesInfo_.Get());
    dirty_ = false;
}

int32_t LevelGoals::ShapesLeft() const {
    int32_t left = 0;
    for (const ShapeObject* s : shapes_)
        if (!s->finished) ++left;
    return left;
}

void LevelGoals::OnUpdate() {
    if (ChainInfo* info = shapesInfo_.Get()) {
        const int32_t left = ShapesLeft();
        // The text is touched only when the number changes.
        if (left != shapesShown_) {
            shapesShown_ = left;
            info->count = left;
            info->UpdateChainInfoDisplay();
        }
    }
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
    // Starting each colour at zero lets a finished colour show 0; a colour left out of the list
    // would keep its old number on the panel.
    for (const Color& c : colors_) counts_->emplace_back(c, 0);
    bases_.clear();
    world().FindObjectsOfType(bases_);
    // Counts afresh instead of stepping up or down, so two events for the same base cannot skew
    // the result: three red bases with one valid give 2.
    for (ColorBase* base : bases_) {
        if (base->IsValid() || !base->fakeChainManager) continue;
        for (ColorData& d : *counts_)
            if (ColorsEqual(d.color, base->fakeChainManager->chainColor)) ++d.count;
    }
    goals->StepGoal(counts_);
}

}  // namespace tether::game

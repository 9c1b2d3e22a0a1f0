/*
 * Builds the length labels when a level spawns and rewrites them from the live chains after that.
 * Configure must fill fakeChainManagers before CreateDisplays walks it, and the order must then
 * stay put, because UpdateDisplays pairs label and chain by index alone.
 */
#include "game/chains/ChainLengthDisplayManager.h"

#include "game/flow/LevelManager.h"
#include "platform/core/Log.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/WorldText.h"

namespace tether::game {

void ChainLengthDisplayManager::OnCreated() {
    spawnedToken_ = LevelManager::OnLevelSpawned.Subscribe(this, &ChainLengthDisplayManager::Configure);
}

// The event is static and can outlive this component; still subscribed, it would call Configure on
// a destroyed object.
void ChainLengthDisplayManager::OnDestroyed() {
    LevelManager::OnLevelSpawned.Unsubscribe(spawnedToken_);
}

void ChainLengthDisplayManager::Configure() {
    fakeChainManagers.clear();
    found_.clear();
    world().FindObjectsOfType(found_);
    for (FakeChainManager* chain : found_) fakeChainManagers.emplace_back(chain);
    CreateDisplays();
}

void ChainLengthDisplayManager::CreateDisplays() {
    if (!displaysParent || !displayTemplate.root) {
        Log::Write("ChainLengthDisplayManager: no displaysParent or displayTemplate; no length labels");
        return;
    }
    Transform& parent = displaysParent->transform();
    UiFlowKit::DestroyAllChildren(parent);
    const Quat rotation = displayTemplate.root->transform().rotation();
    if (const auto* label = displayTemplate.root->GetComponent<WorldText>()) plateColor_ = label->plate;
    for (const Ref<FakeChainManager>& chain : fakeChainManagers) {
        if (!chain) continue;
        GameObject* label = world().Instantiate(*displayTemplate.root, &parent);
        // Only the rebuild places a label, so it stays above where the base stood at that moment.
        label->transform().SetPositionAndRotation(chain->GetBasePosition() + Vec3(0, 1, 0), rotation);
    }
}

void ChainLengthDisplayManager::UpdateDisplays() {
    if (!displaysParent) return;
    Transform& parent = displaysParent->transform();
    const size_t count = std::min(parent.childCount(), fakeChainManagers.size());
    for (size_t i = 0; i < count; ++i) {
        const FakeChainManager* chain = fakeChainManagers[i].Get();
        auto* text = parent.GetChild(i)->gameObject().GetComponent<WorldText>();
        if (!chain || !text) continue;
        // With a maximum of 10, a line of 7.5 leaves 2.5 and shows 2 on the template's plate; a
        // line of 9.5 leaves 0.5 and shows 0 on the warning plate. A chain without a line counts
        // as length 0, so its full maximum shows.
        const float remaining = chain->GetMaxChainLength() - chain->GetLineLength();
        text->SetNumber(FloatToInt(remaining));
        // The last unit before a break shows in the warning colour: an over-long move breaks the chain.
        text->plate = remaining < kWarnBelow ? kWarnPlate : plateColor_;
    }
}

}  // namespace tether::game

#include "game/flow/LevelManager.h"

#include <limits>
#include <string>

#include "game/flow/GameStore.h"
#include "game/flow/Level.h"
#include "game/flow/loader.h"
#include "platform/core/Log.h"
#include "platform/data/DataLoader.h"

namespace tether::game {

void LevelManager::OnCreated() {
    LEVEL = StoreGetInt(world(), kLevelKey, 0);
    if (LEVEL < 0) {
        Log::Write("LevelManager: stored \"" + std::string(kLevelKey) + "\" is " + std::to_string(LEVEL) +
                   ", below 0; playing level 0");
        LEVEL = 0;
    }
}

void LevelManager::SpawnLevel() {
    world().StartSequence(this, SpawnLevelSequence());
}

void LevelManager::Retry() {
    world().StartSequence(this, RetrySequence());
}

int32_t LevelManager::LevelAfter(int32_t level) {
    if (level < 0) return 0;
    return level < std::numeric_limits<int32_t>::max() ? level + 1 : level;
}

int32_t LevelManager::AdvanceLevel() {
    LEVEL = LevelAfter(LEVEL);
    return LEVEL;
}

void LevelManager::DestroyCurrentLevel() {
    Transform& t = transform();
    if (t.childCount() == 0) return;
    GameObject& first = t.GetChild(0)->gameObject();
    first.transform().SetParent(nullptr, true);
    world().Destroy(&first);
}

int32_t LevelManager::ChooseTemplateIndex(int32_t level, int32_t count, Random& random) {
    if (level < 0) return 0;
    if (level < count) return level;
    // Past the end the draw runs from the seventh template on; a shorter list draws from all of it,
    // so that there is always a template to pick.
    const int32_t first = count >= 7 ? 6 : 0;
    return random.Range(first, count);
}

Level* LevelManager::Build(int32_t index) {
    if (index < 0 || size_t(index) >= levelTemplates.size()) {
        Log::Write("LevelManager: no level template " + std::to_string(index) + " among " +
                   std::to_string(levelTemplates.size()));
        return nullptr;
    }
    TemplateRef& ref = levelTemplates[size_t(index)];
    if (!ref.root) {
        // The list names every level's file; only the one played is loaded, when first built.
        if (DataLoader* loader = world().GetSystem<DataLoader>()) {
            DataErrors errors;
            const TemplateRef loaded = loader->Resolve(ref, errors);
            errors.WriteToLog();
            if (loaded.root) ref.root = loaded.root;
        }
    }
    GameObject* root = ref.root.Get();
    if (!root) {
        Log::Write("LevelManager: level template " + std::to_string(index) + " (" + ref.path +
                   ") is missing");
        return nullptr;
    }
    Log::Info("LevelManager: level " + std::to_string(LEVEL) + " builds template " + std::to_string(index) +
              " (" + ref.path + ")");
    GameObject* copy = world().Instantiate(*root, &transform());
    Level* level = copy->GetComponent<Level>();
    if (!level)
        Log::Write("LevelManager: level template " + ref.path + " has no Level component at its root");
    return level;
}

Task LevelManager::SpawnLevelSequence() {
    DestroyCurrentLevel();
    co_await WaitEndOfFrame{};
    const int32_t count = static_cast<int32_t>(levelTemplates.size());
    if (count == 0) {
        Log::Write("LevelManager: no level templates to build");
        co_return;
    }
    const int32_t index = ChooseTemplateIndex(LEVEL, count, world().random());
    lastLevelIndex = index;
    curLevel = Build(index);
    OnLevelSpawned.Raise();
    if (loader* bridge = loader::INSTANCE.Get())
        bridge->LogLevelLevelStarted(StoreGetInt(world(), kLevelKey, 0));
}

void LevelManager::RebuildLevel() { world().StartSequence(this, RebuildSequence()); }

const std::string& LevelManager::CurrentTemplatePath() const {
    static const std::string kNone;
    if (lastLevelIndex < 0 || size_t(lastLevelIndex) >= levelTemplates.size()) return kNone;
    return levelTemplates[size_t(lastLevelIndex)].path;
}

Task LevelManager::RebuildSequence() {
    DestroyCurrentLevel();
    co_await WaitEndOfFrame{};
    if (lastLevelIndex < 0 || size_t(lastLevelIndex) >= levelTemplates.size()) co_return;
    curLevel = Build(lastLevelIndex);
    OnLevelSpawned.Raise();
}

Task LevelManager::RetrySequence() {
    DestroyCurrentLevel();
    co_await WaitEndOfFrame{};
    if (lastLevelIndex < 0 || size_t(lastLevelIndex) >= levelTemplates.size()) co_return;
    // The score counters count against curLevel: it must name the rebuilt level, not the destroyed one.
    curLevel = Build(lastLevelIndex);
}

void LevelManager::CheckData(const LevelManager& self, DataCheck& check) {
    for (size_t i = 0; i < self.levelTemplates.size(); ++i) {
        const TemplateRef& ref = self.levelTemplates[i];
        const GameObject* root = ref.root.Get();
        if (root && !root->GetComponent<Level>())
            check.Problem("levelTemplates[" + std::to_string(i) + "]",
                          ref.path + " has no Level component at its root");
    }
}

}  // namespace tether::game

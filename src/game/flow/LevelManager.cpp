#include "game/flow/LevelManager.h"

#include <limits>
#include <string>

#include "game/flow/GameStore.h"
#include "game/flow/Level.h"
#include "game/flow/loader.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/data/DataLoader.h"

namespace tether::game {

void LevelManager::OnCreated() {
    LEVEL = StoreGetInt(world(), kLevelKey, 0);
    if (LEVEL < 0) {
        Log::Write("LevelManager: stored \"" + std::string(kLevelKey) + "\" is " + std::to_string(LEVEL) +
                   ", below 0; playing level 0");
        // Corrects the value in memory only; this method writes nothing to the store.
        LEVEL = 0;
    }
}

void LevelManager::SpawnLevel() {
    world().StartSequence(this, SpawnLevelSequence());
}

void LevelManager::Retry() {
    world().StartSequence(this, RetrySequence());
}

// Saturates instead of overflowing: 41 gives 42, the largest int32_t stays as it is, and a
// negative level gives 0.
int32_t LevelManager::LevelAfter(int32_t level) {
    if (level < 0) return 0;
    return level < std::numeric_limits<int32_t>::max() ? level + 1 : level;
}

// Changes LEVEL in memory and leaves storing to the caller: IncreaseLevel writes it directly,
// while GameController::SaveWin stores it together with the reward.
int32_t LevelManager::AdvanceLevel() {
    LEVEL = LevelAfter(LEVEL);
    return LEVEL;
}

void LevelManager::DestroyCurrentLevel() {
    Transform& t = transform();
    if (t.childCount() == 0) return;
    GameObject& first = t.GetChild(0)->gameObject();
    // Detached first, so that it stops being child 0 even if the destruction takes effect later,
    // and the next level built can take that place.
    first.transform().SetParent(nullptr, true);
    world().Destroy(&first);
}

// Needs a count above 0, which SpawnLevelSequence checks beforehand. With 10 templates, level 9
// returns 9, while level 10 draws with the bounds 6 and 10.
int32_t LevelManager::ChooseTemplateIndex(int32_t level, int32_t count, Random& random) {
    if (level < 0) return 0;
    if (level < count) return level;
    // Past the end the draw runs from the seventh template on; a shorter list draws from all of it,
    // so that there is always a template to pick.
    const int32_t first = count >= 7 ? 6 : 0;
    return random.Range(first, count);
}

GameObject* LevelManager::LevelRoot(int32_t index, std::string& reason) {
    if (index < 0 || size_t(index) >= levelTemplates.size()) {
        reason = "there is no template " + std::to_string(index) + " among " +
                 std::to_string(levelTemplates.size());
        return nullptr;
    }
    TemplateRef& ref = levelTemplates[size_t(index)];
    if (!ref.root) {
        // The list names every level's file; only the one played is loaded, when first built.
        DataLoader* loader = world().GetSystem<DataLoader>();
        if (!loader) {
            reason = "its file is not loaded and there is no data loader";
            return nullptr;
        }
        DataErrors errors;
        const TemplateRef loaded = loader->Resolve(ref, errors);
        if (loaded.root && errors.ok()) {
            ref.root = loaded.root;
        } else {
            // The first error names file, object and field as the validator does; the rest follow it.
            const std::vector<std::string> lines = errors.lines();
            reason = lines.empty() ? std::string("it does not load") : lines.front();
            if (errors.count() > 1)
                reason +=
                    " (and " + std::to_string(errors.count() - 1) + " more; tether --validate lists them)";
            return nullptr;
        }
    }
    GameObject* root = ref.root.Get();
    if (!root) {
        reason = "its loaded tree is gone";
        return nullptr;
    }
    const Level* level = root->GetComponent<Level>();
    if (!level) {
        reason = "it has no Level component at its root";
        return nullptr;
    }
    // A tree made in code has met no loader: its level is checked here as a file's would be (its budget
    // is clamped when it starts, not refused).
    FieldProblems problems;
    Level::CheckData(*level, problems);
    if (!problems.empty()) {
        reason = "Level on " + ObjectPath(*root) + ": " + problems.problems().front().field + ": " +
                 problems.problems().front().message;
        return nullptr;
    }
    return root;
}

int32_t LevelManager::FirstBuildableTemplate(int32_t chosen) {
    const int32_t count = static_cast<int32_t>(levelTemplates.size());
    for (int32_t step = 0; step < count; ++step) {
        const int32_t index = (chosen + step) % count;
        std::string reason;
        if (LevelRoot(index, reason)) return index;
        Log::Write("LevelManager: level template " + std::to_string(index) + " (" +
                   levelTemplates[size_t(index)].path + ") cannot be built: " + reason + "; skipped");
    }
    return -1;
}

Level* LevelManager::Build(int32_t index) {
    std::string reason;
    GameObject* root = LevelRoot(index, reason);
    if (!root) {
        Log::Write("LevelManager: level template " + std::to_string(index) + " cannot be built: " + reason);
        return nullptr;
    }
    Log::Info("LevelManager: level " + std::to_string(LEVEL) + " builds template " + std::to_string(index) +
              " (" + levelTemplates[size_t(index)].path + ")");
    GameObject* copy = world().Instantiate(*root, &transform());
    return copy->GetComponent<Level>();
}

Task LevelManager::SpawnLevelSequence() {
    DestroyCurrentLevel();
    co_await WaitEndOfFrame{};
    const int32_t count = static_cast<int32_t>(levelTemplates.size());
    if (count == 0) {
        Log::Write("LevelManager: no level templates to build");
        co_return;
    }
    const int32_t chosen = ChooseTemplateIndex(LEVEL, count, world().random());
    // A damaged install plays on: a template that cannot be built gives way to the next one that can.
    const int32_t index = FirstBuildableTemplate(chosen);
    if (index < 0) {
        Log::Write("LevelManager: none of the " + std::to_string(count) + " level templates can be built");
        co_return;
    }
    // Within the curve the level played is the stand-in's, so that its win moves on past it. Only the
    // win writes it: the saved level stays the one that could not be built until then.
    if (index > chosen && LEVEL == chosen) LEVEL = index;
    lastLevelIndex = index;
    curLevel = Build(index);
    OnLevelSpawned.Raise();
    if (loader* bridge = loader::INSTANCE.Get())
        bridge->LogLevelLevelStarted(StoreGetInt(world(), kLevelKey, 0));
}

void LevelManager::RebuildLevel() {
    world().StartSequence(this, RebuildSequence());
}

const std::string& LevelManager::CurrentTemplatePath() const {
    // Static, because the method returns a reference and the empty result must outlive the call.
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

// Takes the same steps as RebuildSequence without raising OnLevelSpawned, so its listeners do not
// hear of this rebuild.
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
        // A template whose root is not loaded is passed over, since Build loads it on first use
        // and logs it if it is missing.
        if (root && !root->GetComponent<Level>())
            check.Problem("levelTemplates[" + std::to_string(i) + "]",
                          ref.path + " has no Level component at its root");
    }
}

}  // namespace tether::game

#pragma once
// Chooses the level to play, builds it from its template as this object's child, and keeps the
// persisted level index under the save key "LEVEL".
//
// A stored index below 0 (a foreign or hand-edited save) plays level 0, with one log line. A template
// that cannot be built (its file damaged or missing) is skipped to the next one that can, with one log
// line naming the file and the reason; the saved index is left as it is.
//
// Ownership: the level built last is this object's first child; the manager destroys it before
// building another. `curLevel` follows every build, the in-place retry included.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether::game {

class Level;

class LevelManager : public Component {
  public:
    static constexpr const char* kTypeName = "LevelManager";
    static constexpr const char* kLevelKey = "LEVEL";
    static void Describe(FieldBuilder<LevelManager>& b) {
        b.Field<&LevelManager::levelTemplates>("levelTemplates").Required().LoadedOnUse();
    }
    // Every template of the list is a level: a Level component at its root. The list's templates are
    // loaded when first built, so this sees them where all are loaded at once (the validator); Build
    // reports a template without one when it is played.
    static void CheckData(const LevelManager& self, DataCheck& check);

    static inline int32_t LEVEL = 0;
    std::vector<TemplateRef> levelTemplates;
    int32_t lastLevelIndex = 0;
    static inline StaticEvent<> OnLevelSpawned;
    Ref<Level> curLevel;

    void SpawnLevel();
    // Moves LEVEL on by one (it saturates at the largest index instead of wrapping), without writing
    // it: the caller writes the new index (returned) in one transaction with what goes with it.
    int32_t AdvanceLevel();
    static int32_t LevelAfter(int32_t level);
    int32_t GetLevel() const { return LEVEL; }
    void Retry();
    void DestroyCurrentLevel();
    // Builds the level last spawned again from its template as it is now (a level author's reload),
    // and announces it like a spawn; no level start is reported.
    void RebuildLevel();
    // The template file of the level last spawned; empty before the first spawn.
    const std::string& CurrentTemplatePath() const;
    // The template index a spawn picks for `level` with `count` templates (draws from the random
    // source past the end of the list).
    static int32_t ChooseTemplateIndex(int32_t level, int32_t count, Random& random);

  protected:
    void OnCreated() override;

  private:
    Task SpawnLevelSequence();
    Task RetrySequence();
    Task RebuildSequence();
    Level* Build(int32_t index);
    // The loaded root of template `index` when a level can be built from it; otherwise null, and why.
    GameObject* LevelRoot(int32_t index, std::string& reason);
    // `chosen`, or the first template after it (wrapping around) that can be built, with one log line
    // for each one skipped; -1 when none can.
    int32_t FirstBuildableTemplate(int32_t chosen);
};

}  // namespace tether::game

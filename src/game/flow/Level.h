#pragma once
// The root component of every level template: the move budget, the tutorial choice, and the count of
// finished pieces that completes the level.
#include <cstdint>

#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether::game {

class Level : public Component {
  public:
    static constexpr const char* kTypeName = "Level";
    static void Describe(FieldBuilder<Level>& b) {
        b.Field<&Level::ObjToDisableOnComplete>("ObjToDisableOnComplete");
        b.Field<&Level::isTutorial>("isTutorial");
        b.Field<&Level::tutorialIndex>("tutorialIndex");
        b.Field<&Level::Moves>("Moves").Range(kMinMoves, kMaxMoves);
    }
    // A level with nothing on its board can be neither won nor lost.
    static void CheckData(const Level& self, FieldProblems& problems);
    // A budget below one move leaves the player stuck (no tap works, no game-over comes): the level
    // plays with at least kMinMoves, whatever was set.
    static constexpr int32_t kMinMoves = 1;
    static constexpr int32_t kMaxMoves = 9999;

    int32_t colorBasesAmount = 0;  // set when the level starts
    int32_t validColorBases = 0;
    static inline StaticEvent<> onLevelComplete;
    Ref<GameObject> ObjToDisableOnComplete;
    bool isTutorial = false;
    int32_t tutorialIndex = 0;
    int32_t Moves = 15;

    // Counts one finished piece; raises onLevelComplete from the target on (every call at or past it).
    void CheckForLevelComplete();

  protected:
    // Level start, before the level's first frame: tutorial, move budget, shape count.
    void OnSceneStart() override;
};

}  // namespace tether::game

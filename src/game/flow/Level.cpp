/*
 * Readies a level for play as it starts, showing its tutorial overlay, handing its move budget to
 * the game controller and counting its pieces, then raises the completion event once that many
 * have been reported finished.
 */
#include "game/flow/Level.h"

#include <algorithm>

#include "game/flow/GameController.h"
#include "game/flow/TutorialManager.h"
#include "game/shapes/ShapeObject.h"
#include "platform/core/Log.h"

namespace tether::game {

void Level::CheckData(const Level& self, FieldProblems& problems) {
    if (self.transform().childCount() == 0) problems.Add("children", "the level has no objects to play");
}

void Level::OnSceneStart() {
    if (isTutorial) {
        TutorialManager* tutorials = TutorialManager::INSTANCE.Get();
        // The last test skips an empty slot of the list. A bad index is only logged, and the level
        // still starts.
        if (tutorials && tutorialIndex >= 0 && size_t(tutorialIndex) < tutorials->tutorials.size() &&
            tutorials->tutorials[size_t(tutorialIndex)]) {
            tutorials->tutorials[size_t(tutorialIndex)]->SetActive(true);
        } else {
            Log::Write("Level '" + gameObject().name() + "': tutorialIndex " + std::to_string(tutorialIndex) +
                       " names no tutorial overlay");
        }
    }
    if (Moves < kMinMoves || Moves > kMaxMoves) {
        Log::Write("Level '" + gameObject().name() + "': Moves " + std::to_string(Moves) + " is outside " +
                   std::to_string(kMinMoves) + ".." + std::to_string(kMaxMoves) + "; clamped");
        Moves = std::clamp(Moves, kMinMoves, kMaxMoves);
    }
    if (GameController* gc = GameController::Instance.Get()) {
        gc->movesCount = Moves;
        gc->UpdateMovesUI();
    }
    std::vector<ShapeObject*> shapes;
    gameObject().GetComponentsInChildren(shapes, false);
    // The target is the number of ShapeObject components, not of bases.
    colorBasesAmount = static_cast<int32_t>(shapes.size());
}

void Level::CheckForLevelComplete() {
    validColorBases += 1;
    // With three shapes the first two calls stop here and the third completes the level. With
    // none, the first call does.
    if (validColorBases < colorBasesAmount) return;
    onLevelComplete.Raise();
    if (GameObject* o = ObjToDisableOnComplete.Get()) o->SetActive(false);
}

}  // namespace tether::game

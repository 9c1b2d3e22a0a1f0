#pragma once
// The controller of the game scene: the move budget and its label, the level label, completion and
// failure of the level, the retry of the scene, and the hit marker of a shape strike.
//
// A won level is saved the moment it is won: the next index and the reward in one transaction of the
// save store (see UiFlowKit::AwardCoins); the celebration and the level-complete screen only show it.
//
// One per game scene, registered as Instance when the scene starts. A scene reload builds a fresh
// controller with fresh latches; an in-place next level (SpawnNextLevel) clears them itself.
#include <cstdint>
#include <memory>

#include "game/flow/LevelManager.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tether::game {

class GameController : public Component {
  public:
    static constexpr const char* kTypeName = "GameController";
    static constexpr int kLevelReward = 50;  // coins for a won level
    static void Describe(FieldBuilder<GameController>& b) {
        b.Field<&GameController::levelManager>("levelManager");
        b.Field<&GameController::confettisParent>("confettisParent");
        b.Field<&GameController::levelText>("levelText");
        b.Field<&GameController::chainMatl>("chainMatl");
        b.Field<&GameController::breakChainMatl>("breakChainMatl");
        b.Field<&GameController::movesText>("movesText");
        b.Field<&GameController::collisionImage>("collisionImage");
        b.Field<&GameController::gameplayCanvas>("gameplayCanvas");
    }

    Ref<LevelManager> levelManager;
    Ref<GameObject> confettisParent;
    Ref<Text> levelText;
    bool canRetry = false;
    static inline Ref<GameController> Instance;
    std::shared_ptr<Material> chainMatl;
    std::shared_ptr<Material> breakChainMatl;
    int32_t movesCount = 0;
    Ref<Text> movesText;
    Ref<Image> collisionImage;
    Ref<Canvas> gameplayCanvas;
    bool alreadyLevelComplete = false;
    bool alreadyFailed = false;

    void DecrementMoves();
    void checkFail();
    void UpdateMovesUI();
    void UpdateLevelText();
    void SpawnNextLevel();
    void SetLevelComplete();
    void SetLevelFail();
    void Retry();
    void CollideObjectHit(Vec3 collisionPoint);
    void disableHitImage();

  protected:
    void OnSceneStart() override;
    void OnDestroyed() override;

  private:
    void SaveWin();
    Task LevelCompleteSequence();
    // Failure calls carry the level generation they were scheduled in, so that an in-place next
    // level drops the ones still pending for the level before it.
    void ScheduleFail(float delay);

    SubscriptionToken completeToken_ = 0;
    SubscriptionToken gameScreenToken_ = 0;
    SubscriptionToken nextLevelToken_ = 0;
    SubscriptionToken spawnedToken_ = 0;
    uint32_t levelGeneration_ = 0;
    int32_t completedLevel_ = 0;  // the index of the level just won, for its report
};

}  // namespace tether::game

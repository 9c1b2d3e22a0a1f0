#include "game/flow/GameController.h"

#include "game/flow/TutorialManager.h"

#include <algorithm>

#include "game/feedback/SoundsManager.h"
#include "game/feedback/StrikeFeedback.h"
#include "game/flow/GameStore.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/TutorialManager.h"
#include "game/flow/loader.h"
#include "game/shapes/InputManager.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/services/Haptics.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"

namespace tether::game {

namespace {
// "Stop every tween, then complete every tween": every running tween is paused where it is, then
// jumps to its end value with its completion callback run once.
void StopThenCompleteAllTweens(TweenSystem& tweens) {
    tweens.PauseAll();
    tweens.CompleteAll();
}
}  // namespace

void GameController::OnSceneStart() {
    Instance = this;
    if (LevelManager* lm = levelManager.Get()) {
        lm->SpawnLevel();
    } else {
        Log::Write("GameController: levelManager is not set");
    }
    nextLevelToken_ = UiFlowKit::OnNextLevel.Subscribe(this, &GameController::SpawnNextLevel);
    completeToken_ = Level::onLevelComplete.Subscribe(this, &GameController::SetLevelComplete);
    gameScreenToken_ = UiFlowKit::OnGameScreenShown.Subscribe(this, &GameController::UpdateLevelText);
    // A level that could not be built plays its stand-in under the stand-in's number.
    spawnedToken_ = LevelManager::OnLevelSpawned.Subscribe(this, &GameController::UpdateLevelText);
    // The kit shows its game screen when it starts, which may be before this subscription: catch up.
    if (UiFlowKit::IsGameScreenShown()) UpdateLevelText();
    // The game-over screen's retry button is this controller's Retry.
    Ref<GameController> self(this);
    UiFlowKit::SetRetryHandler(this, [self] {
        if (GameController* gc = self.Get()) gc->Retry();
    });
    canRetry = true;
    world().SetTargetFrameRate(60);
}

void GameController::OnDestroyed() {
    Level::onLevelComplete.Unsubscribe(completeToken_);
    UiFlowKit::OnGameScreenShown.Unsubscribe(gameScreenToken_);
    UiFlowKit::OnNextLevel.Unsubscribe(nextLevelToken_);
    LevelManager::OnLevelSpawned.Unsubscribe(spawnedToken_);
}

void GameController::ScheduleFail(float delay) {
    Ref<GameController> self(this);
    const uint32_t generation = levelGeneration_;
    world().Invoke(this, delay, [self, generation] {
        if (GameController* gc = self.Get(); gc && gc->levelGeneration_ == generation) gc->SetLevelFail();
    });
}

void GameController::DecrementMoves() {
    movesCount -= 1;
    // The level's line of teaching has been read once the player acts on it.
    if (TutorialManager* tutorials = TutorialManager::INSTANCE.Get()) tutorials->HideShown();
    if (movesCount <= 0) ScheduleFail(2.1f);
    UpdateMovesUI();
}

void GameController::checkFail() {
    if (movesCount <= 0) ScheduleFail(0.1f);
}

void GameController::UpdateMovesUI() {
    if (Text* t = movesText.Get()) t->SetText(std::to_string(std::clamp(movesCount, 0, 999)));
}

void GameController::UpdateLevelText() {
    if (Text* t = levelText.Get()) t->SetText("Level " + std::to_string(int64_t(LevelManager::LEVEL) + 1));
}

void GameController::SpawnNextLevel() {
    // An in-place next level is a new level: it gets fresh latches, the tap input back, and none of
    // the failure calls still pending for the level before it.
    alreadyLevelComplete = false;
    alreadyFailed = false;
    ++levelGeneration_;
    if (InputManager* input = InputManager::INSTANCE.Get()) input->SetEnabled(true);
    if (LevelManager* lm = levelManager.Get()) lm->SpawnLevel();
    canRetry = true;
}

void GameController::SetLevelComplete() {
    if (alreadyLevelComplete) return;
    SaveWin();
    world().StartSequence(this, LevelCompleteSequence());
    alreadyLevelComplete = true;
    if (InputManager* input = InputManager::INSTANCE.Get()) input->SetEnabled(false);
    if (SoundsManager* sounds = SoundsManager::instance.Get()) sounds->PlaySoundByIndex(7);
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->Success();
}

void GameController::SaveWin() {
    // The next index and the reward go into the store together the moment the level is won: a quit or a
    // kill during the celebration that follows loses neither. The purse on screen counts up later, when
    // the level-complete screen shows.
    LevelManager* lm = levelManager.Get();
    completedLevel_ = lm ? lm->GetLevel() : StoreGetInt(world(), LevelManager::kLevelKey, 0);
    if (!lm) {
        UiFlowKit::AwardCoins(kLevelReward, {});
        return;
    }
    const int32_t next = lm->AdvanceLevel();
    if (!UiFlowKit::AwardCoins(kLevelReward, {{LevelManager::kLevelKey, next}}))
        StoreSetInt(world(), LevelManager::kLevelKey, next);
}

Task GameController::LevelCompleteSequence() {
    canRetry = false;
    int i = 0;
    for (;;) {
        GameObject* parent = confettisParent.Get();
        if (!parent || i >= static_cast<int>(parent->transform().childCount())) break;
        if (auto* fx = parent->transform().GetChild(size_t(i))->gameObject().GetComponent<ParticleEffect>())
            fx->Play();
        co_await WaitSeconds{0.5};
        ++i;
    }
    if (loader* bridge = loader::INSTANCE.Get()) bridge->LogLevelCompleteEvent(completedLevel_);
    co_await WaitSeconds{1.0};
    if (UiFlowKit::HasLevelCompleteHandler()) UiFlowKit::RequestLevelComplete(3);
    if (auto* tweens = world().GetSystem<TweenSystem>()) {
        StopThenCompleteAllTweens(*tweens);
    }
}

void GameController::SetLevelFail() {
    if (alreadyFailed || alreadyLevelComplete) return;
    alreadyFailed = true;
    if (UiFlowKit::HasGameOverHandler()) UiFlowKit::RequestGameOver();
    if (InputManager* input = InputManager::INSTANCE.Get()) input->SetEnabled(false);
    if (loader* bridge = loader::INSTANCE.Get())
        bridge->LogLevelFailEvent(StoreGetInt(world(), LevelManager::kLevelKey, 0));
}

void GameController::Retry() {
    if (!canRetry) return;
    if (auto* tweens = world().GetSystem<TweenSystem>()) {
        StopThenCompleteAllTweens(*tweens);
    }
    world().LoadScene(world().currentSceneName());
}

void GameController::CollideObjectHit(Vec3 collisionPoint) {
    Image* marker = collisionImage.Get();
    if (!marker) return;
    Camera* cam = Camera::Main(world());
    const Vec3 screen = cam ? cam->WorldToScreenPoint(collisionPoint) : Vec3(0);
    Vec2 local{0, 0};
    Canvas* canvas = gameplayCanvas.Get();
    if (RectTransform* canvasRect = canvas ? canvas->GetComponent<RectTransform>() : nullptr)
        RectTransform::ScreenPointToLocalPointInRectangle(*canvasRect, Vec2(screen.x, screen.y),
                                                          canvas->worldCamera.Get(), &local);
    if (RectTransform* rect = marker->GetComponent<RectTransform>()) rect->SetAnchoredPosition(local);
    marker->gameObject().SetActive(true);
    StrikeFeedback::Play(world(), marker, movesText.Get());
    world().Invoke(this, &GameController::disableHitImage, 1.0f);
}

void GameController::disableHitImage() {
    if (Image* marker = collisionImage.Get()) marker->gameObject().SetActive(false);
}

}  // namespace tether::game

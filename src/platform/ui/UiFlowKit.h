#pragma once
// The UI flow kit: the game's screens around play, and the coin purse.
//
// One kit lives in the game scene. When created it builds its screens under its own object (a canvas
// "KitCanvas" drawn above the gameplay canvas), registers itself as the handler of the level-complete
// and game-over requests, and reads the coin purse from the save store. When its scene starts it shows
// the game screen.
//
// Screens:
//   game screen            the coin purse (top-right; shown over every screen) and the sound,
//                          haptics and colour-symbol toggles (bottom-left, away from the board).
//   level-complete screen  the board dimmed, a panel with three stars (filled up to the count) and a
//                          next-level button that reloads the current scene by its name.
//   game-over screen       the board dimmed, a panel with a retry button that calls the retry handler
//                          (the game registers its retry), or reloads the current scene without one.
//
// Events (static, raised synchronously, subscribers in subscription order; see core/Event.h):
//   OnGameScreenShown           each time the game screen shows, the first time in the kit's scene
//                               start. A component that starts after the kit in that same frame misses
//                               the first one and can ask IsGameScreenShown() when it subscribes.
//   OnLevelCompleteScreenShown  with the star count, when the level-complete screen shows.
//   OnNextLevel                 never raised by the kit: its next-level button reloads the scene.
//                               It is there for a level played in place.
//
// Requests are handlers that may be missing: call RequestLevelComplete / RequestGameOver only when
// HasLevelCompleteHandler() / HasGameOverHandler() say so (without one the request is skipped and
// logged). A handler belongs to its owner component and ends with it.
//
// Coin purse: kept in the save store under "COINS" (UiSystem::saveStore()); without a UiSystem or a
// store it lasts as long as the kit.
#include <cstdint>
#include <functional>

#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/store/SaveStore.h"

namespace tether {

class Button;
class Canvas;
class GameObject;
class Image;
class Text;
class Transform;

class UiFlowKit : public Component {
  public:
    static constexpr const char* kTypeName = "UiFlowKit";
    static constexpr const char* kCoinsKey = "COINS";
    static constexpr int kMaxStars = 3;
    static void Describe(FieldBuilder<UiFlowKit>& b) { b.Field<&UiFlowKit::sortingOrder>("sortingOrder"); }

    // The kit canvas's sorting order: above the gameplay canvas (0).
    int32_t sortingOrder = 100;

    // ---- events ----
    static StaticEvent<> OnGameScreenShown;
    static StaticEvent<int> OnLevelCompleteScreenShown;
    static StaticEvent<> OnNextLevel;

    // ---- requests ----
    static bool HasLevelCompleteHandler();
    static void RequestLevelComplete(int stars);
    static bool HasGameOverHandler();
    static void RequestGameOver();
    // Replace a request's handler; an empty function (or a destroyed owner) unregisters it.
    static void SetLevelCompleteHandler(Component* owner, std::function<void(int)> handler);
    static void SetGameOverHandler(Component* owner, std::function<void()> handler);
    // What the game-over screen's retry button calls.
    static void SetRetryHandler(Component* owner, std::function<void()> retry);
    static bool HasRetryHandler();

    // ---- coin purse ----
    // Adds to the live kit's purse (negative amounts spend; the purse never goes below 0), saves it and
    // shows it. Without a kit in the scene nothing changes (logged).
    static void AddCoins(int amount);
    // A reward: adds to the live kit's purse and saves it in one transaction with `alongside` (the game's
    // own progress), so that the store never keeps one without the other. The purse on screen stays as
    // it was until the level-complete screen shows, which then shows the reward and counts the purse up
    // to it. False when nothing was written (no kit, or a kit without a store): the caller then saves
    // `alongside` itself.
    static bool AwardCoins(int amount, std::initializer_list<SaveStore::KeyValue> alongside);
    // A purchase: takes `price` (0 or more) from the live kit's purse and saves the purse in one
    // transaction with `alongside` (what was bought), shown at once. False, with nothing taken or
    // written, when there is no kit or the purse holds less than the price.
    static bool SpendCoins(int price, std::initializer_list<SaveStore::KeyValue> alongside);
    // The live kit's purse; 0 without a kit.
    static int Coins();

    // ---- helpers ----
    // The kit of the running scene (the last one created that is not destroyed), or null.
    static UiFlowKit* Instance();
    static bool IsGameScreenShown();
    // Detaches every child of `parent` at once (parent has no children when this returns) and destroys
    // each at the end of the frame.
    static void DestroyAllChildren(Transform& parent);

    // ---- screens ----
    enum class Screen { None, Game, LevelComplete, GameOver };
    Screen screen() const { return screen_; }
    void ShowGameScreen();
    // `stars` is clamped to 0..kMaxStars.
    void ShowLevelCompleteScreen(int stars);
    void ShowGameOverScreen();
    int shownStars() const { return shownStars_; }
    int coins() const { return coins_; }
    // The count the purse shows (below coins() while a reward is counted up).
    int shownCoins() const { return shownCoins_; }
    // The reward the level-complete screen shows, 0 for none.
    int shownReward() const { return shownReward_; }
    static constexpr float kCountUpSeconds = 0.8f;
    void AddToPurse(int amount);

    // Parts, for wiring and tests; null before the kit is created.
    Canvas* canvas() const;
    GameObject* gameScreen() const;
    GameObject* levelCompleteScreen() const;
    GameObject* gameOverScreen() const;
    Text* coinsLabel() const;
    Text* rewardLabel() const;
    Image* star(int i) const;
    Button* nextButton() const;
    Button* retryButton() const;
    Button* soundToggle() const;
    Button* hapticsToggle() const;
    Button* symbolsToggle() const;

  protected:
    void OnCreated() override;
    void OnSceneStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

  private:
    // Adds to the purse and writes it with `alongside`; false without a store.
    bool SavePurse(int amount, std::initializer_list<SaveStore::KeyValue> alongside);
    void ShowCoins(int count);
    void Build();
    void Show(Screen screen);
    void RefreshToggles();
    void OnNextPressed();
    void OnRetryPressed();
    void OnSoundPressed();
    void OnHapticsPressed();
    void OnSymbolsPressed();

    Screen screen_ = Screen::None;
    int shownStars_ = 0;
    int coins_ = 0;
    int shownCoins_ = 0;
    int pendingReward_ = 0;  // awarded, not yet shown
    int shownReward_ = 0;
    int countUpFrom_ = 0;
    float countUpElapsed_ = -1;  // below 0: no count-up running
    Ref<Canvas> canvas_;
    Ref<GameObject> gameScreen_, levelCompleteScreen_, gameOverScreen_;
    Ref<Text> coinsLabel_;
    Ref<Text> rewardLabel_;
    Ref<Image> stars_[kMaxStars];
    Ref<Button> nextButton_, retryButton_, soundToggle_, hapticsToggle_, symbolsToggle_;
    Ref<Text> soundIcon_, hapticsIcon_, symbolsIcon_;
    Ref<GameObject> soundStrike_, hapticsStrike_, symbolsStrike_;
};

}  // namespace tether

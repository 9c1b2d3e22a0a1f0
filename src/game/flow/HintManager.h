#pragma once
// Hints: the next step of the level's proven plan, shown on the board for coins.
//
// One per game scene. When its scene starts it adds a hint button to the flow kit's game screen (round,
// in the style of the settings toggles, bottom-right, with its price beside it) and the pictures a hint
// shows; it then loads the plan of every level the level manager spawns (levels/plans/NAME.json beside
// levels/NAME.json, see LevelPlan.h) and follows the level every frame:
//   - a turn that starts (a shape whose isRotating comes on, not released), a turn that strikes;
//   - a base that becomes valid, and on which end point; a valid base that stops being valid;
//   - a lock that opens (its key bumped);
//   - any move spent that none of these explains (a chain broken at a point).
// PlanProgress turns these into where the player stands: on the plan, done, or off it.
//
// The button: a hint costs kHintPrice coins, the first of each level (by the stored level index) none.
// The coins and the record of the hint ("HINT_LEVEL", the level the hints were taken on, and
// "HINTS_USED", how many) are written in one transaction of the save store before anything shows, so
// a kill never keeps one without the other. A step already bought in this attempt shows again free.
// With too few coins the button shows its price dimmed and a tap says so; nothing is taken. Off the
// plan, a tap says so and offers a Retry, free. A hint reports "hint_used" to the analytics bridge.
//
// What a hint shows, drawn over the board on the kit's canvas and hidden at the player's next touch
// of the board: for a tap, a pulsing ring on the piece; for a drag, a ghost finger that runs along the
// drag's path from the ring to where it lets go (an end point, or the key it bumps), over a dotted trail.
// Nothing in the level changes and no move is spent.
//
// It only reads the level, once a frame and again when the button is pressed (so a press always sees
// the level as it is, whichever components ran first in the frame); nothing allocates per frame once
// the level is watched.
#include <cstdint>
#include <string>
#include <vector>

#include "game/flow/LevelPlan.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"

namespace tether {
class Button;
class Image;
class Text;
}  // namespace tether

namespace tether::game {

class ColorBase;
class Level;
class LockMechanic;
class ShapeObject;

class HintManager : public Component {
  public:
    static constexpr const char* kTypeName = "HintManager";
    static constexpr int kHintPrice = 50;
    static constexpr const char* kHintLevelKey = "HINT_LEVEL";
    static constexpr const char* kHintsUsedKey = "HINTS_USED";
    static constexpr float kMessageSeconds = 2.5f;
    static constexpr float kGhostSpeed = 2.5f;  // world units per second along the path
    static void Describe(FieldBuilder<HintManager>&) {}

    static inline Ref<HintManager> INSTANCE;

    // What the last tap of the button brought up (None once it is hidden).
    enum class Shown { None, Tap, Drag, OffPlan, TooFewCoins, PlanDone, NoPlan };

    // The hint button's tap.
    void OnHintPressed();
    // Whether the next new hint is the level's free one.
    bool NextHintIsFree() const;
    // What the next new hint costs: 0 when free.
    int Price() const { return NextHintIsFree() ? 0 : kHintPrice; }

    Shown shown() const { return shown_; }
    // The step the shown hint is of; null unless a tap or drag hint shows.
    const PlanStep* shownStep() const;
    const PlanProgress& progress() const { return progress_; }
    bool HasPlan() const { return hasPlan_; }
    const LevelPlan& plan() const { return plan_; }

    // Parts, for tests; null before the scene starts or without a kit.
    Button* hintButton() const;
    Text* priceLabel() const;
    Text* messageLabel() const;
    Button* retryButton() const;
    Image* marker() const;
    Image* ghost() const;

  protected:
    void OnSceneStart() override;
    void OnUpdate() override;
    void OnDestroyed() override;

  private:
    void OnLevelSpawned();
    void LoadPlan();
    void Poll();
    void Build();
    void RefreshPrice();
    void ShowStep(int index);
    void ShowMessage(const char* text);
    void ShowOffPlan();
    void Hide();
    void Animate(float dt);
    void OnRetryPressed();
    int StoredLevel() const;
    void ReadHintRecord();
    // Where a plan step's ground point is on the screen, at the height of `at`.
    bool ToScreen(float x, float y, float z, Vec2& out) const;

    struct WatchedShape {
        Ref<ShapeObject> shape;
        std::string name;
        bool turning = false;
        bool struck = false;
    };
    struct WatchedBase {
        Ref<ColorBase> base;
        std::string handle;
        bool valid = false;
    };
    struct WatchedLock {
        Ref<LockMechanic> lock;
        std::string key;
        bool open = false;
    };
    struct NamedObject {
        Ref<GameObject> object;
        std::string name;
    };

    Ref<Level> watchedLevel_;  // the level the plan was loaded for
    LevelPlan plan_;
    bool hasPlan_ = false;
    PlanProgress progress_;
    std::vector<Ref<GameObject>> stepObjects_;  // the tapped piece or dragged handle of each step
    std::vector<WatchedShape> shapes_;
    std::vector<WatchedBase> bases_;
    std::vector<WatchedLock> locks_;
    std::vector<NamedObject> endPoints_;
    int32_t lastMoves_ = 0;
    bool movesKnown_ = false;

    Shown shown_ = Shown::None;
    int shownIndex_ = -1;
    int paidIndex_ = -1;    // the step bought in this attempt
    bool freeHint_ = true;  // the level's free hint is still to take
    float animTime_ = 0;
    float messageLeft_ = 0;
    int shownPrice_ = -1;
    bool shownAffordable_ = true;

    SubscriptionToken spawnedToken_ = 0;
    Ref<Button> button_, retryButton_;
    Ref<Image> pricePill_, priceCoin_, marker_, ghost_;
    Ref<Text> priceLabel_, messageLabel_;
    Ref<GameObject> message_, offPlan_, trail_;
    std::vector<Ref<Image>> dots_;
};

}  // namespace tether::game

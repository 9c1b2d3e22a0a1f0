/*
 * Builds the kit's canvas (three screens with one active at a time, and a coin purse above them)
 * and runs the flow between them. Static requests go through file-level handlers, which OnCreated
 * points at the kit's own Show... methods. `coins_` is the real purse and `shownCoins_` the number
 * on the label; they part when a reward is awarded and meet again through the count-up in
 * OnUpdate. For a reward to appear on the win screen, AwardCoins has to come before
 * RequestLevelComplete. The toggles hold no state of their own: they are repainted from the
 * UiSystem's settings.
 */
#include "platform/ui/UiFlowKit.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/store/SaveStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiStyle.h"
#include "platform/ui/UiSystem.h"

namespace tether {

namespace style = ui_style;

StaticEvent<> UiFlowKit::OnGameScreenShown;
StaticEvent<int> UiFlowKit::OnLevelCompleteScreenShown;
StaticEvent<> UiFlowKit::OnNextLevel;

namespace {

// A callback tied to the component that set it. Has() wants both a function and an owner that
// still resolves, so a callback is not run for an owner that is gone.
template <class... Args>
struct Handler {
    Ref<Component> owner;
    std::function<void(Args...)> fn;
    bool Has() const { return fn && owner; }
    // Sets both members or neither: a null function drops the owner, and a null owner drops the
    // function. The owner goes first because `f` is tested there and may be moved from on the next
    // line.
    void Set(Component* o, std::function<void(Args...)> f) {
        owner = f ? Ref<Component>(o) : Ref<Component>();
        fn = o ? std::move(f) : nullptr;
    }
    // Check Has() first: calling an empty std::function throws. Without the local copy, a handler
    // that sets a new one would destroy the function object it is still running in.
    void Call(Args... args) {
        auto f = fn;  // the handler may replace itself
        f(args...);
    }
};

// One slot per request for the whole program: setting a handler replaces the one before, whoever
// owned it.
Handler<int> gLevelComplete;
Handler<> gGameOver;
Handler<> gRetry;
// The kit created last; the static purse and screen functions work on this one.
Ref<UiFlowKit> gInstance;

// Build finds a copied canvas by this name, so the name it creates and the name it looks up must
// stay the same.
constexpr const char* kCanvasName = "KitCanvas";
// RefreshToggles picks the pieces to recolour by this name; a child image named otherwise, such as
// the strike, keeps its colour.
constexpr const char* kIconPart = "IconPart";  // drawn pieces of an icon, coloured like a glyph

RectTransform& Rect(Component* c) {
    return RectOf(*c);
}

// A centred panel on a dimmed backdrop, inactive until shown.
GameObject* BuildModal(World& w, const char* name, Transform* parent, Vec2 panelSize, Transform*& panel) {
    // `panel` is an output: it receives the box that the caller adds its content to, while the
    // returned object is the whole screen, to be switched on and off. The backdrop is made before
    // the box so that the box is drawn over it.
    RectTransform* screen = CreateUiObject(w, name, parent);
    screen->Stretch();
    Image* backdrop = CreateImage(w, "Backdrop", &screen->transform(), style::kBackdrop);
    Rect(backdrop).Stretch();
    Image* box = CreateImage(w, "Panel", &screen->transform(), style::kPaper, ImageShape::RoundedRectangle);
    box->cornerRadius = style::kPanelRadius;
    Rect(box).Place({0.5f, 0.5f}, {0, 40}, panelSize);
    panel = &box->transform();
    screen->gameObject().SetActive(false);
    return &screen->gameObject();
}

void BuildTitle(World& w, Transform* panel, const char* title, const char* subtitle) {
    Text* t = CreateText(w, "Title", panel, title, style::kTitleSize, style::kInk);
    Rect(t).Place({0.5f, 1}, {0, -70}, {800, 120});
    Text* s = CreateText(w, "Subtitle", panel, subtitle, 44, style::kMuted);
    Rect(s).Place({0.5f, 1}, {0, -190}, {800, 70});
}

// A speaker sending out two waves: the usual picture of sound (a note would say "music"). The cone is a
// triangle turned to point left, its tip hidden in the box; each wave is an arc of short rounded bars
// laid along it.
void BuildSoundIcon(World& w, Transform* face) {
    Image* box = CreateImage(w, kIconPart, face, style::kInk, ImageShape::Rectangle);
    Rect(box).Place({0.5f, 0.5f}, {-26, 0}, {16, 24});
    Image* cone = CreateImage(w, kIconPart, face, style::kInk, ImageShape::Triangle);
    Rect(cone).Place({0.5f, 0.5f}, {-15, 0}, {46, 46});
    cone->transform().SetLocalEulerAngles({0, 0, 90});
    const float centre = -10;  // where the waves' arcs are centred, on the cone's axis
    for (const float radius : {24.0f, 38.0f}) {
        // Seven bars, 12 degrees apart, cover 72 degrees of each wave.
        for (const float degrees : {-36.0f, -24.0f, -12.0f, 0.0f, 12.0f, 24.0f, 36.0f}) {
            const float a = degrees * kDegToRad;
            Image* bar = CreateImage(w, kIconPart, face, style::kInk, ImageShape::RoundedRectangle);
            bar->cornerRadius = 3;
            // The bars must be longer than the step between them or the wave falls into dashes. 12
            // degrees is about 0.21 radians, so at radius 24 the step is about 5 and the bar 24 *
            // 0.26 + 2 = 8.2; at radius 38 it is about 8 against 11.9.
            Rect(bar).Place({0.5f, 0.5f}, {centre + radius * std::cos(a), radius * std::sin(a)},
                            {6, radius * 0.26f + 2});
            // An unturned bar stands upright, which is the arc's direction at 0 degrees; turning
            // it by its own angle keeps it along the arc elsewhere.
            bar->transform().SetLocalEulerAngles({0, 0, degrees});
        }
    }
}

// A phone with buzz marks either side: the usual picture of vibration (no glyph of the bundled font
// says it). Its pieces are named kIconPart and take the icon's colour.
void BuildVibrationIcon(World& w, Transform* face) {
    Image* phone = CreateImage(w, kIconPart, face, style::kInk, ImageShape::RoundedRectangle);
    phone->cornerRadius = 9;
    // A non-zero outline width draws the phone as a frame instead of a filled block.
    phone->outlineWidth = 7;
    Rect(phone).Place({0.5f, 0.5f}, {0, 0}, {36, 58});
    // Mirrored pairs, the inner two first; the outer two are shorter, so the buzz fades with
    // distance.
    const float xs[] = {-31, 31, -44, 44};
    const float hs[] = {30, 30, 18, 18};
    for (int i = 0; i < 4; ++i) {
        Image* bar = CreateImage(w, kIconPart, face, style::kInk, ImageShape::RoundedRectangle);
        bar->cornerRadius = 3;
        Rect(bar).Place({0.5f, 0.5f}, {xs[i], 0}, {6, hs[i]});
    }
}

// Three small shapes, one above two: the symbols that stand beside the pieces' colours.
void BuildSymbolsIcon(World& w, Transform* face) {
    struct Part {
        ImageShape shape;
        Vec2 at, size;
    };
    const Part parts[] = {{ImageShape::Triangle, {0, 17}, {40, 40}},
                          {ImageShape::Circle, {-20, -18}, {34, 34}},
                          {ImageShape::Rectangle, {20, -18}, {30, 30}}};
    for (const Part& p : parts) {
        Image* img = CreateImage(w, kIconPart, face, style::kInk, p.shape);
        Rect(img).Place({0.5f, 0.5f}, p.at, p.size);
    }
}

using DrawIcon = void (*)(World&, Transform*);

// `icon`: a glyph, or null for an icon drawn by `draw`.
Button* BuildToggle(World& w, const char* name, Transform* parent, Vec2 anchor, const char* icon,
                    DrawIcon draw, Ref<Text>& iconOut, Ref<GameObject>& strikeOut) {
    // The face is both the button's image and the parent of the icon and the strike, so
    // RefreshToggles can reach the icon's pieces through the button alone.
    Image* face = CreateImage(w, name, parent, style::kToggleOn, ImageShape::Circle);
    Rect(face).Place(anchor, {0, 0}, {style::kToggleSize, style::kToggleSize});
    Button* b = face->gameObject().AddComponent<Button>();
    // Made even for a drawn icon, with empty text, so `iconOut` refers to a label either way.
    Text* glyph = CreateText(w, "Icon", &face->transform(), icon ? icon : "", style::kIconSize, style::kInk);
    Rect(glyph).Stretch();
    iconOut = glyph;
    if (!icon && draw) draw(w, &face->transform());
    // Comes after the icon so that the bar crosses over it. It starts hidden; RefreshToggles shows
    // it while the setting is off.
    Image* strike = CreateImage(w, "Strike", &face->transform(), style::kStrike);
    Rect(strike).Place({0.5f, 0.5f}, {0, 0}, {10, style::kToggleSize * 0.78f});
    strike->transform().SetLocalEulerAngles({0, 0, 45});
    strike->gameObject().SetActive(false);
    strikeOut = &strike->gameObject();
    return b;
}

}  // namespace

// ---- requests ----

bool UiFlowKit::HasLevelCompleteHandler() {
    return gLevelComplete.Has();
}
bool UiFlowKit::HasGameOverHandler() {
    return gGameOver.Has();
}
bool UiFlowKit::HasRetryHandler() {
    return gRetry.Has();
}

// A request without a handler is logged and dropped, not kept for a handler set later.
void UiFlowKit::RequestLevelComplete(int stars) {
    if (!gLevelComplete.Has()) {
        Log::Write("UiFlowKit: level-complete request with no handler, skipped");
        return;
    }
    gLevelComplete.Call(stars);
}

void UiFlowKit::RequestGameOver() {
    if (!gGameOver.Has()) {
        Log::Write("UiFlowKit: game-over request with no handler, skipped");
        return;
    }
    gGameOver.Call();
}

// A kit sets this handler and the game-over one for itself in OnCreated, so a replacement has to
// be set after the kit is created.
void UiFlowKit::SetLevelCompleteHandler(Component* owner, std::function<void(int)> handler) {
    gLevelComplete.Set(owner, std::move(handler));
}
void UiFlowKit::SetGameOverHandler(Component* owner, std::function<void()> handler) {
    gGameOver.Set(owner, std::move(handler));
}
// The kit sets no retry handler itself; until someone does, the Retry button reloads the scene.
void UiFlowKit::SetRetryHandler(Component* owner, std::function<void()> retry) {
    gRetry.Set(owner, std::move(retry));
}

// ---- coin purse ----

void UiFlowKit::AddCoins(int amount) {
    // Saves and shows the new total at once, with no reward line and no count-up; AwardCoins is
    // the call for those.
    if (UiFlowKit* kit = Instance()) {
        kit->AddToPurse(amount);
        return;
    }
    Log::Write("UiFlowKit: AddCoins(" + std::to_string(amount) + ") with no kit in the scene, skipped");
}

int UiFlowKit::Coins() {
    const UiFlowKit* kit = Instance();
    return kit ? kit->coins_ : 0;
}

bool UiFlowKit::AwardCoins(int amount, std::initializer_list<SaveStore::KeyValue> alongside) {
    UiFlowKit* kit = Instance();
    if (!kit) {
        Log::Write("UiFlowKit: AwardCoins(" + std::to_string(amount) + ") with no kit in the scene, skipped");
        return false;
    }
    // The label is left behind on purpose. With 120 coins, an award of 30 makes `coins_` 150 and
    // the pending reward 30 while the label still reads 120; the win screen then shows "+30" and
    // counts from 120 to 150.
    kit->pendingReward_ += amount;
    return kit->SavePurse(amount, alongside);
}

bool UiFlowKit::SpendCoins(int price, std::initializer_list<SaveStore::KeyValue> alongside) {
    UiFlowKit* kit = Instance();
    // A negative price is refused because it would add coins. A price equal to the purse is
    // accepted and leaves 0.
    if (!kit || price < 0 || kit->coins_ < price) return false;
    kit->SavePurse(-price, alongside);
    // A reward still counting up goes on from the new purse.
    if (kit->countUpElapsed_ < 0) kit->ShowCoins(kit->coins_);
    return true;
}

void UiFlowKit::AddToPurse(int amount) {
    SavePurse(amount, {});
    ShowCoins(coins_);
}

bool UiFlowKit::SavePurse(int amount, std::initializer_list<SaveStore::KeyValue> alongside) {
    // Added in 64 bits, since a nearly full purse plus a reward would overflow an int before the
    // clamp could act. The purse stays within 0 and INT32_MAX: taking 50 from 30 gives 0.
    coins_ = int(std::clamp<int64_t>(int64_t(coins_) + amount, 0, INT32_MAX));
    UiSystem* ui = world().GetSystem<UiSystem>();
    SaveStore* store = ui ? ui->saveStore() : nullptr;
    // `coins_` has already changed here, so without a store the purse still works in memory; false
    // says that nothing was handed over for saving.
    if (!store) return false;
    // The caller's values and the purse go to the store in one call, so a reward and the progress
    // it belongs to are handed over together.
    std::vector<SaveStore::KeyValue> values(alongside);
    values.push_back({kCoinsKey, coins_});
    store->SetInts(values);  // a failure is logged and retried by the store
    return true;
}

void UiFlowKit::ShowCoins(int count) {
    // A negative elapsed time means that no count-up is running. Setting it here stops one in
    // progress, which would otherwise overwrite this number on the next update.
    countUpElapsed_ = -1;
    shownCoins_ = count;
    if (Text* label = coinsLabel_.Get()) label->SetNumber(count);
}

void UiFlowKit::OnUpdate() {
    if (countUpElapsed_ < 0) return;
    // Real time: the count-up is the screen's own animation, not part of the game.
    countUpElapsed_ += world().time().realDeltaTime;
    // Capped at 1 so that a long frame ends on the exact total instead of running past it.
    const float t = std::min(1.0f, countUpElapsed_ / kCountUpSeconds);
    // The target is read afresh each frame, so a purchase during the count-up is taken in. From
    // 120 towards 150, halfway reads 135; if 20 are spent at that moment, the target is 130 and
    // halfway reads 125.
    const int count = countUpFrom_ + int(std::lround(double(coins_ - countUpFrom_) * t));
    if (count != shownCoins_) {
        shownCoins_ = count;
        if (Text* label = coinsLabel_.Get()) label->SetNumber(count);
    }
    if (t >= 1.0f) countUpElapsed_ = -1;
}

// ---- helpers ----

UiFlowKit* UiFlowKit::Instance() {
    return gInstance.Get();
}

bool UiFlowKit::IsGameScreenShown() {
    const UiFlowKit* kit = Instance();
    return kit && kit->screen_ == Screen::Game;
}

void UiFlowKit::DestroyAllChildren(Transform& parent) {
    World& world = parent.gameObject().world();
    while (parent.childCount() > 0) {
        // Detaching is what lowers childCount, so the loop ends whether or not Destroy removes the
        // object at once.
        Transform* child = parent.GetChild(0);
        child->SetParent(nullptr);
        world.Destroy(&child->gameObject());
    }
}

// ---- life ----

void UiFlowKit::OnCreated() {
    // A newer kit takes over from an older one that may still exist; OnDestroyed allows for this.
    gInstance = this;
    // The handlers hold a Ref and look the kit up when called, so they do nothing once it is gone.
    Ref<UiFlowKit> self(this);
    SetLevelCompleteHandler(this, [self](int stars) {
        if (UiFlowKit* k = self.Get()) k->ShowLevelCompleteScreen(stars);
    });
    SetGameOverHandler(this, [self] {
        if (UiFlowKit* k = self.Get()) k->ShowGameOverScreen();
    });
    // Reset first because a copied kit may bring a count along; without a store the purse starts
    // at 0. A negative saved value is also read as 0.
    coins_ = 0;
    if (UiSystem* ui = world().GetSystem<UiSystem>())
        if (SaveStore* store = ui->saveStore()) coins_ = std::max(0, store->GetInt(kCoinsKey, 0));
    // Starts equal to the purse, so loaded coins are not taken for a fresh reward and counted up.
    shownCoins_ = coins_;
    Build();
}

void UiFlowKit::OnSceneStart() {
    // Build leaves all three screens inactive; this turns on the first one.
    ShowGameScreen();
}

void UiFlowKit::OnDestroyed() {
    // If a newer kit has registered itself meanwhile, clearing the reference would leave the
    // static functions without a kit.
    if (gInstance == this) gInstance.Reset();
}

// ---- screens ----

void UiFlowKit::Build() {
    World& w = world();
    // A kit copied from a running one carries the original's screens: make fresh ones.
    if (Transform* old = transform().Find(kCanvasName)) {
        // Detached before it is destroyed, so the old canvas is no longer a child when the new one
        // of the same name is added.
        old->SetParent(nullptr);
        w.Destroy(&old->gameObject());
    }
    Canvas* canvas = CreateCanvas(w, kCanvasName, &transform(), sortingOrder);
    canvas_ = canvas;
    Transform* root = &canvas->transform();

    // Game screen: the settings toggles, bottom-left.
    RectTransform* game = CreateUiObject(w, "GameScreen", root);
    game->Stretch();
    gameScreen_ = &game->gameObject();
    RectTransform* settings = CreateUiObject(w, "Settings", &game->transform());
    // Room for three toggles and two gaps of 28; the toggles are anchored at its left end, middle
    // and right end.
    settings->Place({0, 0}, {style::kScreenMargin, 24},
                    {style::kToggleSize * 3 + 2 * 28, style::kToggleSize});
    soundToggle_ = BuildToggle(w, "SoundToggle", &settings->transform(), {0, 0.5f}, nullptr, BuildSoundIcon,
                               soundIcon_, soundStrike_);
    hapticsToggle_ = BuildToggle(w, "HapticsToggle", &settings->transform(), {0.5f, 0.5f}, nullptr,
                                 BuildVibrationIcon, hapticsIcon_, hapticsStrike_);
    symbolsToggle_ = BuildToggle(w, "SymbolsToggle", &settings->transform(), {1, 0.5f}, nullptr,
                                 BuildSymbolsIcon, symbolsIcon_, symbolsStrike_);
    // Listeners are added on every Build, since the buttons are new each time.
    soundToggle_->AddListener(this, &UiFlowKit::OnSoundPressed);
    hapticsToggle_->AddListener(this, &UiFlowKit::OnHapticsPressed);
    symbolsToggle_->AddListener(this, &UiFlowKit::OnSymbolsPressed);

    // Level-complete screen.
    Transform* panel = nullptr;
    levelCompleteScreen_ = BuildModal(w, "LevelCompleteScreen", root, {880, 980}, panel);
    BuildTitle(w, panel, "Level Complete", "Well done!");
    RectTransform* row = CreateUiObject(w, "Stars", panel);
    row->Place({0.5f, 0.5f}, {0, 30}, {760, 280});
    // One entry per star: the middle one is larger and sits higher. If kMaxStars grows, these
    // tables need more values, as missing ones become 0 and give a star of no size.
    const float xs[kMaxStars] = {-250, 0, 250};
    const float ys[kMaxStars] = {-24, 16, -24};
    const float sizes[kMaxStars] = {210, 260, 210};
    for (int i = 0; i < kMaxStars; ++i) {
        Image* s = CreateImage(w, "Star" + std::to_string(i + 1), &row->transform(), style::kStarEmpty,
                               ImageShape::Star);
        Rect(s).Place({0.5f, 0.5f}, {xs[i], ys[i]}, {sizes[i], sizes[i]});
        stars_[i] = s;
    }
    // The reward of the level, between the stars and the button; set when the screen shows.
    RectTransform* reward = CreateUiObject(w, "Reward", panel);
    reward->Place({0.5f, 0.5f}, {0, -165}, {360, 96});
    Image* rewardCoin = CreateImage(w, "CoinIcon", &reward->transform(), style::kGold, ImageShape::Circle);
    Rect(rewardCoin).Place({0, 0.5f}, {50, 0}, {76, 76});
    Text* rewardText =
        CreateText(w, "RewardText", &reward->transform(), "", 64, style::kInk, TextAlignment::Left);
    Rect(rewardText).Place({0, 0.5f}, {146, 0}, {210, 96});
    // Hides the coin and the text together; ShowLevelCompleteScreen turns the row on when there is
    // a reward.
    reward->gameObject().SetActive(false);
    rewardLabel_ = rewardText;

    nextButton_ = CreateButton(w, "NextButton", panel, "Next Level", style::kGreen, style::kWhite,
                               {style::kButtonWidth, style::kButtonHeight}, style::kButtonSize);
    Rect(nextButton_.Get()).Place({0.5f, 0}, {0, 90}, {style::kButtonWidth, style::kButtonHeight});
    nextButton_->AddListener(this, &UiFlowKit::OnNextPressed);

    // Game-over screen: the spent moves counter, said in words.
    gameOverScreen_ = BuildModal(w, "GameOverScreen", root, {880, 800}, panel);
    // BuildModal has pointed `panel` at the game-over box, so anything meant for the
    // level-complete panel must be added before that call.
    BuildTitle(w, panel, "Out of Moves", "Give it another go");
    Image* ring = CreateImage(w, "Emblem", panel, style::kOrange, ImageShape::Circle);
    ring->outlineWidth = 12;
    Rect(ring).Place({0.5f, 0.5f}, {0, 45}, {140, 140});
    // Fixed text: the screen stands for having no moves left, so nothing updates the number.
    Text* zero = CreateText(w, "EmblemText", &ring->transform(), "0", 72, style::kOrange);
    Rect(zero).Stretch();
    Text* caption = CreateText(w, "EmblemCaption", panel, "MOVES LEFT", 40, style::kMuted);
    Rect(caption).Place({0.5f, 0.5f}, {0, -65}, {600, 60});
    retryButton_ = CreateButton(w, "RetryButton", panel, "Retry", style::kOrange, style::kWhite,
                                {style::kButtonWidth, style::kButtonHeight}, style::kButtonSize);
    Rect(retryButton_.Get()).Place({0.5f, 0}, {0, 80}, {style::kButtonWidth, style::kButtonHeight});
    retryButton_->AddListener(this, &UiFlowKit::OnRetryPressed);

    // The coin purse, top-right, last so that it stays visible over every screen.
    Image* purse = CreateImage(w, "CoinPurse", root, style::kHudBack, ImageShape::RoundedRectangle);
    // Half the height of 100, which makes both ends full half circles.
    purse->cornerRadius = 50;
    // Wide enough for five digits, clear of its rounded end.
    Rect(purse).Place({1, 1}, {-style::kScreenMargin, -48}, {320, 100});
    Image* coin = CreateImage(w, "CoinIcon", &purse->transform(), style::kGold, ImageShape::Circle);
    Rect(coin).Place({0, 0.5f}, {16, 0}, {68, 68});
    Image* rim = CreateImage(w, "Rim", &coin->transform(), style::kGoldDeep, ImageShape::Circle);
    rim->outlineWidth = 6;
    Rect(rim).Place({0.5f, 0.5f}, {0, 0}, {46, 46});
    Text* count = CreateText(w, "CoinsText", &purse->transform(), "", style::kCoinsSize, style::kWhite,
                             TextAlignment::Left);
    RectTransform& countRect = Rect(count);
    // Stretched across the purse, less the coin with its margins on the left (16 + 68 + 16 = 100)
    // and 32 on the right: 320 - 132 leaves 188 for the digits.
    countRect.SetAnchors({0, 0}, {1, 1});
    countRect.pivot = {0, 0.5f};
    countRect.anchoredPosition = {16 + 68 + 16, 0};
    countRect.sizeDelta = {-(16 + 68 + 16 + 32), 0};
    count->SetNumber(coins_);
    coinsLabel_ = count;

    game->gameObject().SetActive(false);
    RefreshToggles();
}

// The one place that switches screens, so that a single one is active and `screen_` agrees with
// it. Rewards, labels and events are left to the callers.
void UiFlowKit::Show(Screen screen) {
    screen_ = screen;
    if (GameObject* g = gameScreen_.Get()) g->SetActive(screen == Screen::Game);
    if (GameObject* g = levelCompleteScreen_.Get()) g->SetActive(screen == Screen::LevelComplete);
    if (GameObject* g = gameOverScreen_.Get()) g->SetActive(screen == Screen::GameOver);
}

void UiFlowKit::ShowGameScreen() {
    Show(Screen::Game);
    // Forgets only the "+N" line of a reward that no win screen has shown; its coins are already
    // in the purse.
    pendingReward_ = 0;
    // Catches the label up with coins awarded but not yet shown. A count-up in progress is left to
    // finish by itself.
    if (countUpElapsed_ < 0 && shownCoins_ != coins_) ShowCoins(coins_);
    RefreshToggles();
    // Raised last, so listeners find the screen active and the toggles painted.
    OnGameScreenShown.Raise();
}

void UiFlowKit::ShowLevelCompleteScreen(int stars) {
    // Out-of-range results are pulled in: 5 gives 3 stars if kMaxStars is 3, and -1 gives none.
    // Listeners get this clamped number too.
    shownStars_ = std::clamp(stars, 0, kMaxStars);
    for (int i = 0; i < kMaxStars; ++i)
        if (Image* s = stars_[i].Get()) s->color = i < shownStars_ ? style::kGold : style::kStarEmpty;
    Show(Screen::LevelComplete);
    // The reward won with the level: shown on the panel, and the purse counts up to it from here.
    shownReward_ = pendingReward_;
    // Taken once, so showing the screen again without a new award has no reward line.
    pendingReward_ = 0;
    if (Text* label = rewardLabel_.Get()) {
        label->SetText("+" + std::to_string(shownReward_));
        // The label's parent is the reward row, so a reward of 0 hides the coin icon as well.
        label->transform().parent()->gameObject().SetActive(shownReward_ > 0);
    }
    // Starts from the number now on the label, so a count-up that was still running carries on
    // from there without a jump.
    if (shownCoins_ != coins_) {
        countUpFrom_ = shownCoins_;
        countUpElapsed_ = 0;
    }
    OnLevelCompleteScreenShown.Raise(shownStars_);
}

void UiFlowKit::ShowGameOverScreen() {
    // Touches neither the purse nor a pending reward, and raises no event.
    Show(Screen::GameOver);
}

void UiFlowKit::RefreshToggles() {
    UiSystem* ui = world().GetSystem<UiSystem>();
    // Without a UiSystem there are no settings to read, and the toggles show as on.
    const bool sound = !ui || ui->settings().soundOn();
    const bool haptics = !ui || ui->settings().hapticsOn();
    const bool symbols = !ui || ui->settings().symbolsOn();
    // Drawn pieces are found among the face's children by name, while a glyph is coloured through
    // its label; together they cover both kinds of icon.
    const auto paint = [](Button* b, Text* icon, GameObject* strike, bool on) {
        const Color iconColor = on ? style::kInk : style::kToggleOffIcon;
        if (Image* face = b ? b->GetComponent<Image>() : nullptr) {
            face->color = on ? style::kToggleOn : style::kToggleOff;
            for (size_t i = 0; i < face->transform().childCount(); ++i) {
                GameObject& part = face->transform().GetChild(i)->gameObject();
                if (Image* img = part.GetComponent<Image>(); img && part.name() == kIconPart)
                    img->color = iconColor;
            }
        }
        if (icon) icon->color = iconColor;
        if (strike) strike->SetActive(!on);
    };
    paint(soundToggle_.Get(), soundIcon_.Get(), soundStrike_.Get(), sound);
    paint(hapticsToggle_.Get(), hapticsIcon_.Get(), hapticsStrike_.Get(), haptics);
    paint(symbolsToggle_.Get(), symbolsIcon_.Get(), symbolsStrike_.Get(), symbols);
}

// ---- buttons ----

void UiFlowKit::OnNextPressed() {
    // Moving on is a reload of the current scene; no level is chosen here.
    const std::string& scene = world().currentSceneName();
    if (scene.empty()) {
        Log::Write("UiFlowKit: next level: no current scene to reload");
        return;
    }
    world().LoadScene(scene);
}

void UiFlowKit::OnRetryPressed() {
    if (gRetry.Has()) {
        gRetry.Call();
        return;
    }
    Log::Write("UiFlowKit: retry with no retry handler: reloading the scene");
    // The same reload as the Next button, including its check for an empty scene name.
    OnNextPressed();
}

void UiFlowKit::OnSoundPressed() {
    // Flips the setting first and repaints from it afterwards, so the picture cannot differ from
    // the setting. Without a UiSystem the press changes nothing.
    if (UiSystem* ui = world().GetSystem<UiSystem>()) ui->settings().SetSoundOn(!ui->settings().soundOn());
    RefreshToggles();
}

void UiFlowKit::OnHapticsPressed() {
    if (UiSystem* ui = world().GetSystem<UiSystem>())
        ui->settings().SetHapticsOn(!ui->settings().hapticsOn());
    RefreshToggles();
}

void UiFlowKit::OnSymbolsPressed() {
    if (UiSystem* ui = world().GetSystem<UiSystem>())
        ui->settings().SetSymbolsOn(!ui->settings().symbolsOn());
    RefreshToggles();
}

// ---- parts ----

Canvas* UiFlowKit::canvas() const {
    // This and the accessors below look their part up on each call; callers should expect null
    // before Build or once the part is destroyed.
    return canvas_.Get();
}
GameObject* UiFlowKit::gameScreen() const {
    return gameScreen_.Get();
}
GameObject* UiFlowKit::levelCompleteScreen() const {
    return levelCompleteScreen_.Get();
}
GameObject* UiFlowKit::gameOverScreen() const {
    return gameOverScreen_.Get();
}
Text* UiFlowKit::rewardLabel() const {
    return rewardLabel_.Get();
}

Text* UiFlowKit::coinsLabel() const {
    return coinsLabel_.Get();
}
Image* UiFlowKit::star(int i) const {
    // Stars count from 0; an index outside the row gives null instead of reading past the array.
    return i >= 0 && i < kMaxStars ? stars_[i].Get() : nullptr;
}
Button* UiFlowKit::nextButton() const {
    return nextButton_.Get();
}
Button* UiFlowKit::retryButton() const {
    return retryButton_.Get();
}
Button* UiFlowKit::soundToggle() const {
    return soundToggle_.Get();
}
Button* UiFlowKit::hapticsToggle() const {
    return hapticsToggle_.Get();
}
Button* UiFlowKit::symbolsToggle() const {
    return symbolsToggle_.Get();
}

}  // namespace tether

/*
 * Offers hints for a level by following a stored plan of its moves. When a new level spawns,
 * LoadPlan lists the pieces to watch, then reads and checks the plan; if that fails, the level has
 * no hints. Every frame Poll compares the pieces with their last seen state and reports the
 * changes to progress_. A press of the button asks progress_ for the next step, settles the price,
 * and ShowStep and Animate draw the step over the board. The pictures are built at scene start and
 * afterwards only switched on and off.
 */
#include "game/flow/HintManager.h"

#include <algorithm>
#include <cmath>

#include "game/flow/GameController.h"
#include "game/flow/GameStore.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/loader.h"
#include "game/objects/EndPoint.h"
#include "game/objects/LockMechanic.h"
#include "game/puzzle/ColorBase.h"
#include "game/shapes/ShapeObject.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/data/DataLoader.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/UiStyle.h"

namespace tether::game {

namespace style = ui_style;

namespace {

// Must stay at 2 or more: Animate divides by the number of dots less one to spread them over the
// path.
constexpr int kTrailDots = 24;
constexpr float kMarkerSize = 230;
constexpr float kGhostSize = 110;
constexpr float kPricePillWidth = 230;
constexpr float kPriceTextLeft = 58;    // the coin icon and a gap
constexpr float kPressSeconds = 0.35f;  // the ghost rests on the ring, then on the end, this long
constexpr Color kGhostWhite{1, 1, 1, 0.9f};
constexpr Color kTrailWhite{1, 1, 1, 0.7f};
constexpr Color kPriceDimmed{1, 1, 1, 0.45f};

// The object's path below `root`, one name per '/'; empty when it is not below it.
std::string PathBelow(const GameObject* object, const GameObject& root) {
    // Built from the object upwards, each parent's name put in front: "Arm" under "Piece" under
    // the root gives "Piece/Arm". The root itself gives an empty string too, as do a null object
    // and one whose parents run out before the root is met.
    std::string out;
    for (const Transform* t = object ? &object->transform() : nullptr; t; t = t->parent()) {
        if (t == &root.transform()) return out;
        out = out.empty() ? t->gameObject().name() : t->gameObject().name() + "/" + out;
    }
    return {};
}

// A light bulb, drawn in the toggles' ink: the glass, its neck and its screw base.
void BuildBulbIcon(World& w, Transform* face) {
    Image* glass = CreateImage(w, "IconPart", face, style::kInk, ImageShape::Circle);
    RectOf(*glass).Place({0.5f, 0.5f}, {0, 10}, {50, 50});
    Image* neck = CreateImage(w, "IconPart", face, style::kInk, ImageShape::RoundedRectangle);
    neck->cornerRadius = 4;
    RectOf(*neck).Place({0.5f, 0.5f}, {0, -22}, {24, 12});
    Image* base = CreateImage(w, "IconPart", face, style::kInk, ImageShape::RoundedRectangle);
    base->cornerRadius = 4;
    RectOf(*base).Place({0.5f, 0.5f}, {0, -33}, {18, 7});
    // Created after the glass so that it draws over it, in the same colour as the button's face.
    Image* shine = CreateImage(w, "IconPart", face, style::kToggleOn, ImageShape::Circle);
    RectOf(*shine).Place({0.5f, 0.5f}, {-9, 18}, {12, 12});
}

// A picture centred on a screen point (virtual pixels, origin bottom-left): the hints' layer covers the
// whole screen, so a point from its bottom-left corner is the screen point itself.
void CentreOn(Image& image, Vec2 screen, float size) {
    RectTransform& r = RectOf(image);
    r.anchorMin = r.anchorMax = {0, 0};
    r.pivot = {0.5f, 0.5f};
    r.anchoredPosition = screen;
    r.sizeDelta = {size, size};
}

// A path of no points or of one has length 0, since the loop starts at the second point.
float PathLength(const std::vector<Vec2>& path) {
    float length = 0;
    for (size_t i = 1; i < path.size(); ++i) length += glm::length(path[i] - path[i - 1]);
    return length;
}

// The point at `distance` along the path (clamped to its ends).
Vec2 PointAlong(const std::vector<Vec2>& path, float distance) {
    // Uses up the distance segment by segment. On (0,0), (3,0), (3,4) a distance of 5 takes 3 for
    // the first segment, and the remaining 2 of 4 gives (3,2). The s > 0 test passes over repeated
    // points, which would divide by zero. Rounding that leaves a little distance over ends on the
    // last point. The path must have at least one point.
    for (size_t i = 1; i < path.size(); ++i) {
        const float s = glm::length(path[i] - path[i - 1]);
        if (distance <= s && s > 0) return path[i - 1] + (path[i] - path[i - 1]) * (distance / s);
        distance -= s;
    }
    return path.back();
}

}  // namespace

// ---- life ----

void HintManager::OnSceneStart() {
    INSTANCE = this;
    spawnedToken_ = LevelManager::OnLevelSpawned.Subscribe(this, &HintManager::OnLevelSpawned);
    Build();
}

void HintManager::OnDestroyed() {
    LevelManager::OnLevelSpawned.Unsubscribe(spawnedToken_);
    // Cleared only while it still names this manager, so that one which registered later is not
    // wiped out by the end of an earlier one.
    if (INSTANCE == this) INSTANCE.Reset();
}

void HintManager::OnLevelSpawned() {
    // The event is static: a spawn in another world (tests run several) leaves this one's level as it is.
    const LevelManager* lm = world().FindObjectOfType<LevelManager>();
    // A second event for the level already watched also stops here; going on would forget the
    // bought step and the progress made so far.
    if (!lm || lm->curLevel.Get() == watchedLevel_.Get()) return;
    // Hide has to come before LoadPlan: shownIndex_ points into the plan's steps and stepObjects_,
    // which LoadPlan empties.
    Hide();
    paidIndex_ = -1;
    ReadHintRecord();
    LoadPlan();
}

int HintManager::StoredLevel() const {
    return StoreGetInt(world(), LevelManager::kLevelKey, 0);
}

// Clears everything kept about the previous level before the first possible return, so that a
// failure further down leaves a level without hints and not one with the old level's plan.
void HintManager::LoadPlan() {
    hasPlan_ = false;
    plan_ = LevelPlan{};
    stepObjects_.clear();
    shapes_.clear();
    bases_.clear();
    locks_.clear();
    endPoints_.clear();
    // The new level has its own move count. Until Poll has read it once, a difference from the old
    // level's count must not be taken for a broken chain.
    movesKnown_ = false;
    progress_ = PlanProgress();
    LevelManager* lm = world().FindObjectOfType<LevelManager>();
    Level* level = lm ? lm->curLevel.Get() : nullptr;
    DataLoader* data = world().GetSystem<DataLoader>();
    if (!level || !data) return;
    // Set before the plan is read, so a level whose plan is absent or refused still counts as
    // watched and is not loaded again by a repeated event.
    watchedLevel_ = level;
    const GameObject& root = level->gameObject();

    // Everything that counts, watched whether or not the plan names it.
    std::vector<ShapeObject*> shapes;
    root.GetComponentsInChildren(shapes, true);
    for (ShapeObject* s : shapes)
        shapes_.push_back({s, PathBelow(&s->gameObject(), root), s->isRotating, false});
    std::vector<ColorBase*> bases;
    root.GetComponentsInChildren(bases, true);
    // A base is known to the plan by the path of its handle. One without a handle gets an empty
    // name but is still watched, because its changes explain moves spent.
    for (ColorBase* b : bases)
        bases_.push_back({b, PathBelow(b->handle ? &b->handle->gameObject() : nullptr, root), b->isValid});
    std::vector<LockMechanic*> locks;
    root.GetComponentsInChildren(locks, true);
    for (LockMechanic* l : locks)
        locks_.push_back({l, PathBelow(l->keyOBJ.Get(), root), l->isAlreadyUnlocked});
    std::vector<EndPoint*> ends;
    root.GetComponentsInChildren(ends, true);
    for (EndPoint* e : ends) endPoints_.push_back({&e->gameObject(), PathBelow(&e->gameObject(), root)});

    const std::string path = PlanPathFor(lm->CurrentTemplatePath());
    const std::string label = "assets/" + path;
    std::string text, problem;
    if (!data->ReadAssetText(path, text, problem)) {
        Log::Write("HintManager: " + label + ": " + problem + "; this level has no hints");
        return;
    }
    DataErrors errors;
    // The names are checked against the level's own objects only after the text has parsed. Either
    // failure refuses the whole plan, and plan_ is emptied again because parsing may have filled
    // part of it.
    if (!ParseLevelPlan(text, label, plan_, errors) || !CheckPlanNames(plan_, root, label, errors)) {
        errors.WriteToLog();
        Log::Write("HintManager: " + label + " is refused; this level has no hints");
        plan_ = LevelPlan{};
        return;
    }
    // One entry per step in the plan's order, so that the same index serves plan_.steps and
    // stepObjects_.
    for (const PlanStep& s : plan_.steps) stepObjects_.emplace_back(FindPlanObject(root, s.target));
    hasPlan_ = true;
    // progress_ is given the address of plan_, so it has to be built anew whenever plan_ is
    // replaced, as the top of this method does too.
    progress_ = PlanProgress(&plan_);
}

// ---- following the level ----

void HintManager::Poll() {
    // Works by comparison: each watched piece keeps the state seen last time, and only a change is
    // reported. Calling it twice in a frame is therefore harmless, which OnHintPressed relies on.
    if (!hasPlan_) return;
    // Counts the moves that the changes seen in this call account for; the check of the move count
    // at the end compares against it.
    int explained = 0;
    for (WatchedShape& w : shapes_) {
        const ShapeObject* s = w.shape.Get();
        if (!s) continue;
        const bool turning = s->isRotating && !s->finished;
        // Only the start of a turn is reported, and it clears the strike mark so that a strike is
        // reported at most once per turn.
        if (turning && !w.turning) {
            progress_.Turned(w.name);
            w.struck = false;
            ++explained;
        }
        if (turning && s->processFailDidHitSomething && !w.struck) {
            w.struck = true;
            progress_.Left("a turn of " + w.name + " struck another piece");
        }
        w.turning = turning;
    }
    for (WatchedBase& w : bases_) {
        const ColorBase* b = w.base.Get();
        if (!b || b->isValid == w.valid) continue;
        w.valid = b->isValid;
        ++explained;  // becoming valid spends a move, and so does losing it to a pick-up or a break
        if (!w.valid) {
            progress_.Left(w.handle + " was moved off its end point");
            continue;
        }
        const GameObject* end = b->endPoint.Get();
        const auto it = std::find_if(endPoints_.begin(), endPoints_.end(),
                                     [&](const NamedObject& n) { return n.object.Get() == end; });
        // An end point that is not in the list is reported with an empty name, leaving progress_
        // to judge it.
        progress_.MadeValid(w.handle,
                            it == endPoints_.end() ? std::string_view() : std::string_view(it->name));
    }
    for (WatchedLock& w : locks_) {
        const LockMechanic* l = w.lock.Get();
        if (!l || l->isAlreadyUnlocked == w.open) continue;
        w.open = l->isAlreadyUnlocked;
        if (w.open) progress_.BumpedKey(w.key);
    }
    if (const GameController* gc = GameController::Instance.Get()) {
        // Has to run after the loops above, which fill explained. If the count falls from 8 to 6
        // while one turn began, 2 is more than 1 and the extra move is put down to a broken chain.
        // A count that rises gives a negative difference and reports nothing.
        if (movesKnown_ && lastMoves_ - gc->movesCount > explained) progress_.Left("a chain broke");
        lastMoves_ = gc->movesCount;
        movesKnown_ = true;
    }
}

void HintManager::OnUpdate() {
    // Comes first so that the rest of the frame works on the current state of the board.
    Poll();
    const float dt = world().time().realDeltaTime;
    if (auto* input = world().GetSystem<InputSystem>(); input && input->PointerWentDown()) {
        // The player's next touch of the board ends the hint (a touch on a button is the button's).
        if (shown_ == Shown::Tap || shown_ == Shown::Drag || shown_ == Shown::OffPlan) Hide();
    }
    // Messages are not ended by a touch of the board; they run out here. Hide sets messageLeft_ to
    // 0, so a message already replaced by something else does not reach this countdown.
    if (messageLeft_ > 0) {
        messageLeft_ -= dt;
        if (messageLeft_ <= 0) {
            if (GameObject* m = message_.Get()) m->SetActive(false);
            if (shown_ == Shown::TooFewCoins || shown_ == Shown::PlanDone || shown_ == Shown::NoPlan)
                shown_ = Shown::None;
        }
    }
    // Asked every frame because the coins can change outside this class; it returns early when
    // nothing differs.
    RefreshPrice();
    Animate(dt);
}

// ---- the button ----

bool HintManager::NextHintIsFree() const {
    return freeHint_;
}

void HintManager::ReadHintRecord() {
    // Read when a level spawns and kept: the price is shown every frame, the store is read once.
    freeHint_ = StoreGetInt(world(), kHintLevelKey, -1) != StoredLevel();
}

void HintManager::OnHintPressed() {
    // Brings progress_ up to date before the press is judged, so that a move made since the last
    // update is not answered with a step already done.
    Poll();
    const GameController* gc = GameController::Instance.Get();
    // A win moves the stored level on at once, so a hint bought during the celebration would be
    // recorded against the next level.
    if (gc && (gc->alreadyLevelComplete || gc->alreadyFailed)) return;
    if (!hasPlan_) {
        // ShowMessage calls Hide, which resets shown_, so the state has to be set after it. The
        // other messages below keep the same order.
        ShowMessage("No hint for this level");
        shown_ = Shown::NoPlan;
        return;
    }
    switch (progress_.state()) {
        case PlanProgress::State::Left:
            ShowOffPlan();
            return;
        case PlanProgress::State::Done:
            ShowMessage("Nothing left to do: watch it fall");
            shown_ = Shown::PlanDone;
            return;
        case PlanProgress::State::OnPlan:
            break;
    }
    const int index = progress_.NextStepIndex();
    // Being on the plan with no next step leaves the press without effect and without cost.
    if (index < 0) return;
    // Holds for the same step only. Once that step is done the index changes and the next hint has
    // its own price. The memory of it lasts until another level spawns.
    if (index == paidIndex_) {  // bought already: shown again for nothing
        ShowStep(index);
        return;
    }
    const int level = StoredLevel();
    const bool free = NextHintIsFree();
    // The stored count belongs to the level in the hint record. A free hint means that record
    // names another level, so counting restarts: the free one stores 1, the next reads 1 and
    // stores 2.
    const int used = free ? 0 : StoreGetInt(world(), kHintsUsedKey, 0);
    const int price = free ? 0 : kHintPrice;
    // Without a kit there is no purse to compare with, so this check is passed over and the hint
    // is given.
    if (UiFlowKit::Instance() && UiFlowKit::Coins() < price) {
        ShowMessage("Not enough coins: a hint costs 50");
        shown_ = Shown::TooFewCoins;
        return;
    }
    // The coins and the record of the hint in one transaction, before the hint shows.
    if (!UiFlowKit::SpendCoins(price, {{kHintLevelKey, level}, {kHintsUsedKey, used + 1}})) {
        StoreSetInt(world(), kHintLevelKey, level);  // no kit: nothing to pay with, the record alone
        StoreSetInt(world(), kHintsUsedKey, used + 1);
    }
    paidIndex_ = index;
    freeHint_ = false;
    if (loader* bridge = loader::INSTANCE.Get()) bridge->LogHintUsedEvent(level, free);
    Log::Info("HintManager: hint " + std::to_string(used + 1) + " of level " + std::to_string(level) +
              (free ? " (free)" : " (" + std::to_string(price) + " coins)") + ": step " +
              std::to_string(index + 1) + " of " + std::to_string(plan_.steps.size()));
    ShowStep(index);
}

void HintManager::OnRetryPressed() {
    // The panel closes even if the controller declines the retry, which it does while canRetry is
    // false. No coins are spent on this way.
    Hide();
    if (GameController* gc = GameController::Instance.Get()) gc->Retry();
}

// ---- what shows ----

const PlanStep* HintManager::shownStep() const {
    // Null for messages and the off-plan panel, which have no step, so Animate leaves them alone.
    if ((shown_ != Shown::Tap && shown_ != Shown::Drag) || shownIndex_ < 0) return nullptr;
    return &plan_.steps[size_t(shownIndex_)];
}

void HintManager::Hide() {
    shown_ = Shown::None;
    shownIndex_ = -1;
    if (Image* m = marker_.Get()) m->gameObject().SetActive(false);
    if (Image* g = ghost_.Get()) g->gameObject().SetActive(false);
    if (GameObject* t = trail_.Get()) t->SetActive(false);
    if (GameObject* o = offPlan_.Get()) o->SetActive(false);
    if (GameObject* m = message_.Get()) m->SetActive(false);
    messageLeft_ = 0;
}

void HintManager::ShowStep(int index) {
    // Clears whatever showed before, so that a marker and a ghost are never on screen together.
    // The index must be a valid step of plan_.
    Hide();
    const PlanStep& step = plan_.steps[size_t(index)];
    shownIndex_ = index;
    animTime_ = 0;
    if (step.kind == PlanStep::Kind::Tap) {
        shown_ = Shown::Tap;
        if (Image* m = marker_.Get()) m->gameObject().SetActive(true);
    } else {
        shown_ = Shown::Drag;
        if (Image* g = ghost_.Get()) g->gameObject().SetActive(true);
        if (GameObject* t = trail_.Get()) t->SetActive(true);
    }
    // Places the pictures at once; otherwise they could be drawn where the last hint left them
    // until the next update.
    Animate(0);
}

void HintManager::ShowMessage(const char* text) {
    Hide();
    if (Text* label = messageLabel_.Get()) label->SetText(text);
    if (GameObject* m = message_.Get()) m->SetActive(true);
    messageLeft_ = kMessageSeconds;
}

void HintManager::ShowOffPlan() {
    Hide();
    shown_ = Shown::OffPlan;
    Log::Info("HintManager: off the plan (" + progress_.leftBecause() + "); Retry offered");
    if (GameObject* o = offPlan_.Get()) o->SetActive(true);
}

bool HintManager::ToScreen(float x, float y, float z, Vec2& out) const {
    const Camera* cam = Camera::Main(world());
    // Without a main camera out is left untouched, so callers use it only after true.
    if (!cam) return false;
    const Vec3 s = cam->WorldToScreenPoint(Vec3(x, y, z));
    out = Vec2(s.x, s.y);
    return true;
}

void HintManager::Animate(float dt) {
    animTime_ += dt;
    const PlanStep* step = shownStep();
    if (!step) return;
    const GameObject* target = stepObjects_[size_t(shownIndex_)].Get();
    if (!target) return;
    const Vec3 at = target->transform().position();
    if (step->kind == PlanStep::Kind::Tap) {
        Image* m = marker_.Get();
        Vec2 screen;
        if (!m || !ToScreen(at.x, at.y, at.z, screen)) return;
        // One beat lasts 0.8 s and changes the size by 14 percent: from 230 it peaks at about 262
        // after 0.2 s and shrinks to about 198 after 0.6 s.
        const float pulse = 1.0f + 0.14f * std::sin(animTime_ * 2.0f * 3.14159265f / 0.8f);
        CentreOn(*m, screen, kMarkerSize * pulse);
        return;
    }
    // The ghost presses on the ring, runs the path, rests where it lets go, and starts again.
    const float length = PathLength(step->path);
    const float run = length / kGhostSpeed;
    // With a run of 2 s the loop is 0.35 + 2 + 0.35 = 2.7 s. The two rests keep it above zero even
    // for a path without length, so fmod has a valid divisor.
    const float loop = kPressSeconds + run + kPressSeconds;
    const float t = std::fmod(animTime_, loop);
    // The clamp makes both rests: during the first 0.35 s the distance stays 0, and after the run
    // it stays at the full length.
    const float along = std::clamp(t - kPressSeconds, 0.0f, run) * kGhostSpeed;
    const Vec2 p = PointAlong(step->path, along);
    Vec2 screen;
    // A path point holds the world's x and z; the height comes from the target object, so the
    // ghost moves level with the piece.
    if (Image* g = ghost_.Get(); g && ToScreen(p.x, at.y, p.y, screen)) {
        // Pressed (smaller) while it moves, lifted (larger) at either end.
        const bool moving = t > kPressSeconds && t < kPressSeconds + run;
        const float size = kGhostSize * (moving ? 0.86f : 1.0f);
        CentreOn(*g, screen, size);
    }
    for (size_t i = 0; i < dots_.size(); ++i) {
        Image* d = dots_[i].Get();
        // The first dot lies on the start and the last on the end: with 24 dots and a length of 23
        // they are 1 apart. They are placed again on each call, so they keep to the board if the
        // camera or the piece moves.
        const Vec2 q = PointAlong(step->path, length * float(i) / float(dots_.size() - 1));
        if (d && ToScreen(q.x, at.y, q.y, screen)) CentreOn(*d, screen, 22);
    }
}

void HintManager::RefreshPrice() {
    const int price = Price();
    const bool affordable = UiFlowKit::Coins() >= price;
    // The look depends on these two values alone, so the label, pill and coin are touched only
    // when one of them changes.
    if (price == shownPrice_ && affordable == shownAffordable_) return;
    shownPrice_ = price;
    shownAffordable_ = affordable;
    if (Text* label = priceLabel_.Get()) {
        label->SetText(price == 0 ? "FREE" : std::to_string(price));
        label->color = affordable ? style::kWhite : kPriceDimmed;
    }
    if (Image* pill = pricePill_.Get()) pill->color = price == 0 ? style::kGreen : style::kHudBack;
    if (Image* coin = priceCoin_.Get()) {
        coin->gameObject().SetActive(price > 0);
        coin->color = affordable ? style::kGold : kPriceDimmed;
    }
    if (Text* label = priceLabel_.Get()) {
        RectTransform& r = RectOf(*label);
        // Shifted right to leave room for the coin, and centred when the coin is hidden for a free
        // hint.
        r.anchoredPosition = {price > 0 ? 26.0f : 0.0f, 0};
    }
}

void HintManager::Build() {
    UiFlowKit* kit = UiFlowKit::Instance();
    GameObject* screen = kit ? kit->gameScreen() : nullptr;
    // Every picture reference then stays empty and dots_ has no entries, which is why the other
    // methods test each one before use.
    if (!screen) {
        Log::Write("HintManager: no flow kit game screen; hints follow the plan but show nothing");
        return;
    }
    World& w = world();
    RectTransform* root = CreateUiObject(w, "Hints", &screen->transform());
    root->Stretch();
    Transform* parent = &root->transform();

    // Over the board first, so that the buttons and the message draw above them.
    RectTransform* trail = CreateUiObject(w, "Trail", parent);
    trail->Stretch();
    for (int i = 0; i < kTrailDots; ++i)
        dots_.emplace_back(CreateImage(w, "Dot", &trail->transform(), kTrailWhite, ImageShape::Circle));
    trail->gameObject().SetActive(false);
    trail_ = &trail->gameObject();

    Image* marker = CreateImage(w, "TapMarker", parent, style::kGold, ImageShape::Circle);
    marker->outlineWidth = 16;
    // The place given here is provisional: CentreOn sets anchors, pivot, position and size each
    // time the marker is animated.
    RectOf(*marker).Place({0, 0}, {0, 0}, {kMarkerSize, kMarkerSize});
    Image* inner = CreateImage(w, "Ring", &marker->transform(), style::kWhite, ImageShape::Circle);
    inner->outlineWidth = 6;
    // Anchored by fractions with no size of its own, the inner ring stays at 72 percent of the
    // marker and swells along with its pulse.
    RectOf(*inner).SetAnchors({0.14f, 0.14f}, {0.86f, 0.86f});
    RectOf(*inner).sizeDelta = {0, 0};
    marker->gameObject().SetActive(false);
    marker_ = marker;

    Image* ghost = CreateImage(w, "GhostFinger", parent, kGhostWhite, ImageShape::Circle);
    RectOf(*ghost).Place({0, 0}, {0, 0}, {kGhostSize, kGhostSize});
    Image* rim = CreateImage(w, "Rim", &ghost->transform(), style::kInk, ImageShape::Circle);
    rim->outlineWidth = 7;
    RectOf(*rim).Stretch();
    ghost->gameObject().SetActive(false);
    ghost_ = ghost;

    // The button, bottom-right, in the toggles' row and style; its price to its left.
    Image* face = CreateImage(w, "HintButton", parent, style::kToggleOn, ImageShape::Circle);
    RectOf(*face).Place({1, 0}, {-style::kScreenMargin, 48}, {style::kToggleSize, style::kToggleSize});
    BuildBulbIcon(w, &face->transform());
    button_ = face->gameObject().AddComponent<Button>();
    button_->AddListener(this, &HintManager::OnHintPressed);

    Image* pill = CreateImage(w, "HintPrice", parent, style::kHudBack, ImageShape::RoundedRectangle);
    pill->cornerRadius = 34;
    // Leaves a gap of 16 to the button and shares out the difference in height, so the 68 high
    // pill sits level with the button's middle.
    RectOf(*pill).Place({1, 0},
                        {-style::kScreenMargin - style::kToggleSize - 16, 48 + (style::kToggleSize - 68) / 2},
                        {kPricePillWidth, 68});
    pricePill_ = pill;
    Image* coin = CreateImage(w, "CoinIcon", &pill->transform(), style::kGold, ImageShape::Circle);
    RectOf(*coin).Place({0, 0.5f}, {12, 0}, {46, 46});
    priceCoin_ = coin;
    Text* price = CreateText(w, "PriceText", &pill->transform(), "", 44, style::kWhite);
    // Right of the coin, so that the price never runs onto it or onto the pill's rounded end.
    RectOf(*price).Stretch();
    RectOf(*price).sizeDelta.x = -kPriceTextLeft;
    RectOf(*price).anchoredPosition.x = kPriceTextLeft * 0.5f;
    priceLabel_ = price;

    // A short message just above the buttons, under the board (over a tutorial's panel while it shows).
    Image* message = CreateImage(w, "HintMessage", parent, style::kHudBack, ImageShape::RoundedRectangle);
    message->cornerRadius = 44;
    RectOf(*message).Place({0.5f, 0}, {0, 182}, {940, 100});
    Text* messageText = CreateText(w, "MessageText", &message->transform(), "", 44, style::kWhite);
    RectOf(*messageText).Stretch();
    messageLabel_ = messageText;
    message->gameObject().SetActive(false);
    message_ = &message->gameObject();

    // Off the plan: says so and offers a Retry that costs nothing.
    Image* panel = CreateImage(w, "OffPlanPanel", parent, style::kPaper, ImageShape::RoundedRectangle);
    panel->cornerRadius = style::kPanelRadius;
    RectOf(*panel).Place({0.5f, 0.5f}, {0, -120}, {880, 520});
    Text* title = CreateText(w, "Title", &panel->transform(), "Off the plan", 72, style::kInk);
    RectOf(*title).Place({0.5f, 1}, {0, -50}, {820, 100});
    Text* sub = CreateText(w, "Subtitle", &panel->transform(), "These moves are not the hint's way.", 42,
                           style::kMuted);
    RectOf(*sub).Place({0.5f, 1}, {0, -160}, {840, 60});
    Text* sub2 = CreateText(w, "Subtitle2", &panel->transform(), "Start again for free?", 42, style::kMuted);
    RectOf(*sub2).Place({0.5f, 1}, {0, -220}, {840, 60});
    Button* retry =
        CreateButton(w, "RetryButton", &panel->transform(), "Retry", style::kOrange, style::kWhite,
                     {style::kButtonWidth, style::kButtonHeight}, style::kButtonSize);
    RectOf(*retry).Place({0.5f, 0}, {0, 50}, {style::kButtonWidth, style::kButtonHeight});
    retry->AddListener(this, &HintManager::OnRetryPressed);
    retryButton_ = retry;
    panel->gameObject().SetActive(false);
    offPlan_ = &panel->gameObject();

    RefreshPrice();
}

// ---- parts ----

Button* HintManager::hintButton() const {
    return button_.Get();
}
Text* HintManager::priceLabel() const {
    return priceLabel_.Get();
}
Text* HintManager::messageLabel() const {
    // Null while the message is hidden, so a caller sees the label only when there is something to
    // read. The other getters return their part whether it shows or not.
    return message_.Get() && message_->activeSelf() ? messageLabel_.Get() : nullptr;
}
Button* HintManager::retryButton() const {
    return retryButton_.Get();
}
Image* HintManager::marker() const {
    return marker_.Get();
}
Image* HintManager::ghost() const {
    return ghost_.Get();
}

}  // namespace tether::game

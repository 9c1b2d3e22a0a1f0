/*
 * Turns queued input events into one frame's touches, pointer position and key presses. Events
 * pile up until BeginFrame, which drops finished touches, runs held-back events and then new ones
 * through Take, settles the phases of held touches, and has Publish copy the slots into the game
 * and UI lists. Events a finger may not use yet go to nextWaiting_, which becomes waiting_ for the
 * following frame. The public queries read only these results, so their answers stay the same
 * between frames.
 */
#include "platform/input/InputState.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Log.h"

namespace tether {
namespace {

bool IsEnding(TouchPhase phase) {
    return phase == TouchPhase::Ended || phase == TouchPhase::Canceled;
}

// Bursts beyond this grow the buffers once; ordinary frames then allocate nothing.
constexpr size_t kReservedEvents = 256;

}  // namespace

InputState::InputState() {
    queue_.reserve(kReservedEvents);
    incoming_.reserve(kReservedEvents);
    waiting_.reserve(kReservedEvents);
    nextWaiting_.reserve(kReservedEvents);
    frameEvents_.reserve(kReservedEvents);
}

void InputState::QueueEvent(const InputEvent& event) {
    queue_.push_back(event);
}

InputState::Slot* InputState::FindSlot(int fingerId) {
    for (int i = 0; i < slotCount_; ++i)
        if (slots_[i].fingerId == fingerId) return &slots_[i];
    return nullptr;
}

void InputState::BeginFrame(int frame) {
    frame_ = frame;

    // Touches that ended or were cancelled last frame are gone now; the rest keep their begin order.
    int kept = 0;
    // Compacts in place; kept never passes i, so no unread slot is overwritten. Fingers 1 held, 2
    // Ended, 3 held become 1, 3 with slotCount_ 2.
    for (int i = 0; i < slotCount_; ++i)
        if (!IsEnding(slots_[i].phase)) slots_[kept++] = slots_[i];
    slotCount_ = kept;
    for (int i = 0; i < slotCount_; ++i) {
        Slot& s = slots_[i];
        // Must come before any event is taken, since deltas and the Moved test compare against
        // this position.
        s.previous = s.position;
        s.beganThisFrame = false;
        s.blocked = false;
    }

    keysDown_.reset();
    frameEvents_.clear();
    nextWaiting_.clear();
    std::swap(queue_, incoming_);  // anything queued while we take events belongs to the next frame
    // Held-back events are older than the incoming ones, so taking them first keeps each finger's
    // events in order.
    for (const InputEvent& e : waiting_) Take(e);
    for (const InputEvent& e : incoming_) Take(e);
    incoming_.clear();
    std::swap(waiting_, nextWaiting_);

    for (int i = 0; i < slotCount_; ++i) {
        Slot& s = slots_[i];
        // Began and ending phases were set by Take and must survive; only touches held since an
        // earlier frame are classified by movement.
        if (s.beganThisFrame || IsEnding(s.phase)) continue;
        s.phase = s.position != s.previous ? TouchPhase::Moved : TouchPhase::Stationary;
    }
    Publish();
}

void InputState::Take(const InputEvent& e) {
    if (e.kind == InputEventKind::KeyDown) {
        if (e.key == Key::Unknown || e.key == Key::Count) return;
        keysDown_.set(static_cast<size_t>(e.key));
        frameEvents_.push_back(e);
        return;
    }
    Slot* s = FindSlot(e.fingerId);
    // Once a finger is blocked, everything later from it waits too. For down, up, down in one
    // frame, the up blocks the slot and the second down queues behind it.
    if (s && s->blocked) {
        nextWaiting_.push_back(e);
        return;
    }
    switch (e.kind) {
        case InputEventKind::Down: {
            if (s) return;  // already down
            if (slotCount_ == kMaxTouches) {
                if (!warnedFull_) Log::Write("input: too many fingers down; extra touches are ignored");
                warnedFull_ = true;
                return;
            }
            Slot& n = slots_[slotCount_++];
            // Slots are reused, so this clears the flags and phase left by an earlier touch.
            n = Slot{};
            n.fingerId = e.fingerId;
            n.order = nextOrder_++;
            n.position = n.previous = e.position;
            n.phase = TouchPhase::Began;
            n.beganThisFrame = true;
            n.claimed = filter_ ? filter_(e.position) : false;
            frameEvents_.push_back(e);
            return;
        }
        case InputEventKind::Move:
            if (!s) {
                pointer_ = e.position;  // hover
                return;
            }
            s->position = e.position;
            frameEvents_.push_back(e);
            return;
        case InputEventKind::Up:
        case InputEventKind::Cancel:
            if (!s) return;
            // Set even when the up is taken now, so a following down waits until BeginFrame has
            // removed this slot.
            s->blocked = true;
            if (s->beganThisFrame) {
                // A touch shows its Began frame before its end: the up waits one frame.
                nextWaiting_.push_back(e);
                return;
            }
            s->position = e.position;
            s->phase = e.kind == InputEventKind::Up ? TouchPhase::Ended : TouchPhase::Canceled;
            frameEvents_.push_back(e);
            return;
        case InputEventKind::KeyDown:
            return;
    }
}

void InputState::Publish() {
    gameCount_ = 0;
    uiCount_ = 0;
    // Slots are in begin order, so showing one means the oldest. If the UI claimed that one, the
    // game lists no touch.
    int visible = multiTouch_ ? slotCount_ : std::min(slotCount_, 1);
    for (int i = 0; i < visible; ++i) {
        const Slot& s = slots_[i];
        Touch t;
        t.fingerId = s.fingerId;
        t.position = s.position;
        t.deltaPosition = s.beganThisFrame ? Vec2(0, 0) : s.position - s.previous;
        t.phase = s.phase;
        if (s.claimed)
            uiTouches_[uiCount_++] = t;
        else
            gameTouches_[gameCount_++] = t;
    }
    // With no game touch, pointer_ keeps its last touch or hover position.
    if (gameCount_ > 0) pointer_ = gameTouches_[0].position;
}

const Touch& InputState::GetTouch(int i) const {
    assert(i >= 0 && i < gameCount_ && "GetTouch index out of range");
    // Where asserts are compiled out, the clamp keeps the read inside the array, but the entry
    // need not be a current touch.
    return gameTouches_[static_cast<size_t>(std::clamp(i, 0, kMaxTouches - 1))];
}

bool InputState::PointerWentDown() const {
    return gameCount_ > 0 && gameTouches_[0].phase == TouchPhase::Began;
}

bool InputState::PointerHeld() const {
    for (int i = 0; i < gameCount_; ++i)
        if (gameTouches_[i].IsHeld()) return true;
    return false;
}

Vec2 InputState::PointerPosition() const {
    return pointer_;
}

bool InputState::KeyWentDown(Key key) const {
    int i = static_cast<int>(key);
    // The range test excludes Unknown and Count; bitset::test throws on an index past its end.
    return i > 0 && i < kKeyCount && keysDown_.test(static_cast<size_t>(i));
}

// A lifted finger leaves sdlFingers_ at once, but its up may still be queued or its slot still
// live. With Up(1) in queue_, id 1 counts as used and a new finger gets 2 if that is free.
bool InputState::FingerIdInUse(int fingerId) const {
    for (int i = 0; i < sdlFingerCount_; ++i)
        if (sdlFingers_[i].fingerId == fingerId) return true;
    for (int i = 0; i < slotCount_; ++i)
        if (slots_[i].fingerId == fingerId) return true;
    auto uses = [fingerId](const InputEvent& e) { return e.IsTouch() && e.fingerId == fingerId; };
    return std::any_of(queue_.begin(), queue_.end(), uses) ||
           std::any_of(waiting_.begin(), waiting_.end(), uses);
}

}  // namespace tether

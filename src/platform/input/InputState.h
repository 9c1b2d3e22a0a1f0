#pragma once
// Touches, pointer and keys for one frame, built from the raw events queued since the last frame.
//
// A plain class: the InputSystem drives it from the World's frame, tests and tools drive it directly.
//
// Contract
// - Events are queued at any time (QueueEvent, HandleSdlEvent) and take effect at the next BeginFrame,
//   which is frame phase 1. Every query answers for the frame of the last BeginFrame; spans and
//   references returned by queries are invalidated by the next BeginFrame.
// - Phases: a touch is Began on the frame its down is taken, then Moved (its position changed since the
//   previous frame) or Stationary each frame it stays down, then Ended or Canceled on the frame its up
//   or cancel is taken, and gone the frame after.
// - No down or up is lost. Each finger takes at most one down and one up/cancel per frame; the rest of
//   that finger's events wait, in order, for the following frames. So a tap whose down and up arrive
//   in one frame is Began that frame and Ended the next; a down, up, down in one frame gives Began,
//   Ended, Began on three frames. Moves between a down and an up are taken on the Began frame. Events of
//   different fingers never wait for each other.
// - A down for a finger that is already down, and an up/cancel/move for a finger that is not, change
//   no touch (a move still moves the pointer: mouse hover).
// - Touches are listed in the order they began (GetTouch(0) is the oldest).
// - Multi-touch off: only the oldest touch present (the first still-held finger, or the one ending
//   this frame) is reported; the others are tracked but hidden. When the oldest one is gone, the next
//   becomes visible in whatever phase it is in, without a Began. Default on. A change takes effect at
//   the next BeginFrame.
// - UI touches: the touch filter is asked once per touch, when its down is taken, with its position.
//   A touch it claims is listed in UiTouches() for its whole life and never in the game queries
//   (Touches, GetTouch, TouchCount, Pointer*). The filter is a hit test and must not queue input.
//   Whoever sets it clears it (SetTouchFilter({})) before the state it captures is destroyed.
// - At most kMaxTouches touches are tracked at once; a down beyond that is dropped and logged.
// - BeginFrame allocates nothing once its buffers have grown to the largest burst of events seen.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/core/Math.h"
#include "platform/input/InputEvent.h"
#include "platform/input/Key.h"
#include "platform/input/ScreenMapping.h"
#include "platform/input/Touch.h"

union SDL_Event;

namespace tether {

class InputState {
  public:
    static constexpr int kMaxTouches = 16;
    // A hit test in virtual screen pixels: true claims the touch for the UI.
    using TouchFilter = std::function<bool(Vec2 screenPosition)>;

    InputState();

    // ---- feeding (any time; effective at the next BeginFrame) ----
    void QueueEvent(const InputEvent& event);
    // Translates one SDL event: left mouse button and direct touch screens become touches (SDL's
    // touch-made mouse events and mouse-made touch events are ignored, so nothing counts twice), key
    // presses without repeats become key downs, a window losing focus cancels every held finger.
    // Other events are ignored. `mapping` turns window coordinates into virtual screen pixels.
    void HandleSdlEvent(const SDL_Event& event, const ScreenMapping& mapping);

    // ---- frame (phase 1) ----
    // `frame` counts from 0 at the start of the run; kept for scripts and recordings.
    void BeginFrame(int frame);
    int frame() const { return frame_; }

    // ---- settings ----
    void SetMultiTouchEnabled(bool enabled) { multiTouch_ = enabled; }
    bool multiTouchEnabled() const { return multiTouch_; }
    void SetTouchFilter(TouchFilter filter) { filter_ = std::move(filter); }

    // ---- game queries ----
    int TouchCount() const { return gameCount_; }
    // 0 <= i < TouchCount().
    const Touch& GetTouch(int i) const;
    std::span<const Touch> Touches() const { return {gameTouches_.data(), size_t(gameCount_)}; }
    // The game's first touch (the left mouse button is one) went down this frame.
    bool PointerWentDown() const;
    // The game has a touch that is down and not ending this frame.
    bool PointerHeld() const;
    // The game's first touch, else the last position the game's pointer had (a hover counts).
    Vec2 PointerPosition() const;
    bool KeyWentDown(Key key) const;

    // ---- UI ----
    std::span<const Touch> UiTouches() const { return {uiTouches_.data(), size_t(uiCount_)}; }

    // ---- recording ----
    // The touch and key events that took effect in the last BeginFrame, in the order taken (downs,
    // moves, ups and cancels of tracked touches, claimed or not, hidden or not, and key downs; not
    // ignored events nor hover moves). Replaying them at the same frames gives the same touches.
    std::span<const InputEvent> FrameEvents() const { return frameEvents_; }

  private:
    struct Slot {
        int fingerId = 0;
        uint64_t order = 0;  // begin order
        Vec2 position{0, 0};
        Vec2 previous{0, 0};
        TouchPhase phase = TouchPhase::Began;
        bool claimed = false;
        bool beganThisFrame = false;
        bool blocked = false;  // its remaining events this frame wait for the next frame
    };
    struct SdlFinger {
        int64_t touchId = 0;
        int64_t sdlFingerId = 0;
        int fingerId = 0;
        Vec2 position{0, 0};
    };

    Slot* FindSlot(int fingerId);
    void Take(const InputEvent& e);
    void Publish();
    bool FingerIdInUse(int fingerId) const;
    int AllocateSdlFinger(int64_t touchId, int64_t sdlFingerId, Vec2 position);
    SdlFinger* FindSdlFinger(int64_t touchId, int64_t sdlFingerId);
    void CancelAllSdl();

    std::vector<InputEvent> queue_;     // arrived since the last BeginFrame
    std::vector<InputEvent> incoming_;  // queue_ while BeginFrame takes it (a filter may queue more)
    std::vector<InputEvent> waiting_;   // held back from earlier frames; older than queue_
    std::vector<InputEvent> nextWaiting_;
    std::vector<InputEvent> frameEvents_;
    std::array<Slot, kMaxTouches> slots_{};
    int slotCount_ = 0;
    uint64_t nextOrder_ = 1;
    std::array<Touch, kMaxTouches> gameTouches_{};
    int gameCount_ = 0;
    std::array<Touch, kMaxTouches> uiTouches_{};
    int uiCount_ = 0;
    std::bitset<kKeyCount> keysDown_;
    Vec2 pointer_{0, 0};
    TouchFilter filter_;
    bool multiTouch_ = true;
    bool warnedFull_ = false;
    int frame_ = -1;

    // SDL translation state: which SDL fingers hold which finger ids, and the mouse.
    std::array<SdlFinger, kMaxTouches> sdlFingers_{};
    int sdlFingerCount_ = 0;
    bool mouseHeld_ = false;
    Vec2 mousePosition_{0, 0};
};

}  // namespace tether

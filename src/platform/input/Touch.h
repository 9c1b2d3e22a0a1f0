#pragma once
// One finger (or the left mouse button) as the game sees it in one frame.
#include <cstdint>
#include <string_view>

#include "platform/core/Math.h"

namespace tether {

enum class TouchPhase : uint8_t {
    Began,       // the frame its down was taken in
    Moved,       // held, and its position changed since the previous frame
    Stationary,  // held without moving
    Ended,       // the frame its up was taken in; gone the frame after
    Canceled,    // the system took the finger away (focus lost, script); gone the frame after
};

std::string_view TouchPhaseName(TouchPhase phase);

// The left mouse button always uses this finger id, so a mouse and a touch screen drive the same code.
// Real fingers get small ids from 1 upwards, the lowest one free when the finger goes down.
constexpr int kMouseFingerId = 0;

struct Touch {
    int fingerId = 0;
    // Virtual portrait screen pixels (1080 x 1920), origin bottom-left, x right, y up.
    Vec2 position{0, 0};
    // Position minus the previous frame's position; zero on the Began frame.
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;

    bool IsHeld() const { return phase != TouchPhase::Ended && phase != TouchPhase::Canceled; }
};

}  // namespace tether

#pragma once
// One raw input event, already in virtual screen pixels: what SDL, a script or a test hands to
// InputState between frames.
#include <cstdint>
#include <string_view>

#include "platform/core/Math.h"
#include "platform/input/Key.h"

namespace tether {

enum class InputEventKind : uint8_t {
    Down,     // a finger touched, or the left mouse button was pressed
    Move,     // a finger (or the mouse) moved; for a finger that is not down it only moves the pointer
    Up,       // the finger lifted at `position`
    Cancel,   // the finger was taken away at `position`
    KeyDown,  // `key` went down (repeats are not events)
};

// "down", "move", "up", "cancel", "key": the words of the script format.
std::string_view InputEventKindName(InputEventKind kind);

struct InputEvent {
    InputEventKind kind = InputEventKind::Move;
    int fingerId = 0;
    Vec2 position{0, 0};
    Key key = Key::Unknown;

    static InputEvent Down(int finger, Vec2 p) { return {InputEventKind::Down, finger, p, Key::Unknown}; }
    static InputEvent Move(int finger, Vec2 p) { return {InputEventKind::Move, finger, p, Key::Unknown}; }
    static InputEvent Up(int finger, Vec2 p) { return {InputEventKind::Up, finger, p, Key::Unknown}; }
    static InputEvent Cancel(int finger, Vec2 p) { return {InputEventKind::Cancel, finger, p, Key::Unknown}; }
    static InputEvent KeyDown(Key k) { return {InputEventKind::KeyDown, 0, {0, 0}, k}; }
    bool IsTouch() const { return kind != InputEventKind::KeyDown; }
};

}  // namespace tether

#pragma once
// Keyboard keys the engine reports. Letters follow the key's label (layout-aware), not its position.
#include <cstdint>
#include <string_view>

namespace tether {

enum class Key : uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Escape,
    Space,
    Return,
    Tab,
    Backspace,
    Left,
    Right,
    Up,
    Down,
    Count,
};

constexpr int kKeyCount = static_cast<int>(Key::Count);

// Names used by input scripts and recordings: "A".."Z", "0".."9", "Escape", "Space", "Return", "Tab",
// "Backspace", "Left", "Right", "Up", "Down". Key::Unknown and Key::Count have no name ("").
std::string_view KeyName(Key key);
// Inverse of KeyName; letters and names match in any case. Key::Unknown when nothing matches.
Key KeyFromName(std::string_view name);

}  // namespace tether

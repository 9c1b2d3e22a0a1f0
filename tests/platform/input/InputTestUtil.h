#pragma once
// Helpers shared by the input tests: compact descriptions of a frame's touches.
#include <cstdio>
#include <span>
#include <string>

#include "platform/input/InputState.h"

namespace tether::test {

// "F:Phase F:Phase ..." in list order; "" when there are none.
inline std::string Describe(std::span<const Touch> touches) {
    std::string s;
    for (const Touch& t : touches) {
        if (!s.empty()) s += ' ';
        s += std::to_string(t.fingerId) + ":" + std::string(TouchPhaseName(t.phase));
    }
    return s;
}

// Bit-exact text of a vector (hexadecimal floats).
inline std::string Exact(Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof(buf), "(%a,%a)", double(v.x), double(v.y));
    return buf;
}

// Everything a frame shows the game and the UI, positions exact: for replay comparisons.
inline std::string DescribeExact(const InputState& s) {
    std::string out = "game[" + Describe(s.Touches()) + "]";
    for (const Touch& t : s.Touches()) out += " " + Exact(t.position) + "/" + Exact(t.deltaPosition);
    out += " ui[" + Describe(s.UiTouches()) + "]";
    for (const Touch& t : s.UiTouches()) out += " " + Exact(t.position);
    out += s.PointerWentDown() ? " wentDown" : "";
    out += s.PointerHeld() ? " held" : "";
    for (int k = 1; k < kKeyCount; ++k)
        if (s.KeyWentDown(static_cast<Key>(k))) out += " key:" + std::string(KeyName(static_cast<Key>(k)));
    return out;
}

}  // namespace tether::test

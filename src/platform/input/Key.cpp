/*
 * Converts between Key values and their text through one table indexed by the enum's value, so
 * table order must match the enum.
 */
#include "platform/input/Key.h"

#include <array>

namespace tether {
namespace {

constexpr std::array<std::string_view, kKeyCount> kNames = {
    "",  "A",      "B",     "C",      "D",   "E",         "F",    "G",     "H",  "I",    "J", "K",
    "L", "M",      "N",     "O",      "P",   "Q",         "R",    "S",     "T",  "U",    "V", "W",
    "X", "Y",      "Z",     "0",      "1",   "2",         "3",    "4",     "5",  "6",    "7", "8",
    "9", "Escape", "Space", "Return", "Tab", "Backspace", "Left", "Right", "Up", "Down",
};
// A missing name shifts the later ones down and leaves the last entry empty, which fails here. Two
// swapped names in the middle would still pass.
static_assert(kNames[static_cast<int>(Key::Down)] == "Down", "key names out of step with Key");

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

std::string_view KeyName(Key key) {
    int i = static_cast<int>(key);
    return (i > 0 && i < kKeyCount) ? kNames[i] : std::string_view();
}

Key KeyFromName(std::string_view name) {
    if (name.empty()) return Key::Unknown;
    // Starts at 1 to skip Unknown's entry. "a" matches "A" at index 1, giving Key::A.
    for (int i = 1; i < kKeyCount; ++i)
        if (EqualNoCase(name, kNames[i])) return static_cast<Key>(i);
    return Key::Unknown;
}

}  // namespace tether

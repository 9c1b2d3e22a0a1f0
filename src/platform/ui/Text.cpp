/*
 * Holds the label's out-of-line parts: alignment names, text changes and the rectangle it gives
 * itself when created.
 */
#include "platform/ui/Text.h"

#include <charconv>

#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

namespace tether {

std::span<const char* const> EnumNames(TextAlignment) {
    // In enum order, so an index gives the name: 5 is "Right", column 2 of row 1.
    static constexpr const char* kNames[] = {"TopLeft", "Top",        "TopRight", "Left",       "Center",
                                             "Right",   "BottomLeft", "Bottom",   "BottomRight"};
    return kNames;
}

void Text::SetText(std::string_view text) {
    if (text_ != text) text_.assign(text);
}

void Text::SetNumber(int32_t value) {
    // The longest value, INT32_MIN, takes 11 characters.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    SetText(std::string_view(buffer, size_t(end - buffer)));
}

void Text::OnCreated() {
    if (!GetComponent<RectTransform>()) gameObject().AddComponent<RectTransform>();
}

}  // namespace tether

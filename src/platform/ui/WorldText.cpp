/*
 * Stores a label's text, numbers included as decimal, writing only when it differs.
 */
#include "platform/ui/WorldText.h"

#include <charconv>

namespace tether {

void WorldText::SetText(std::string_view text) {
    if (text_ != text) text_.assign(text);
}

void WorldText::SetNumber(int32_t value) {
    // The longest value, -2147483648, needs 11 characters, so to_chars cannot fail.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
    SetText(std::string_view(buffer, size_t(end - buffer)));
}

}  // namespace tether

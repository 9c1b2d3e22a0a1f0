/*
 * Gives each event kind its script word; the script's parser and writer both use it, so what is
 * written can be read back.
 */
#include "platform/input/InputEvent.h"

namespace tether {

std::string_view InputEventKindName(InputEventKind kind) {
    switch (kind) {
        case InputEventKind::Down:
            return "down";
        case InputEventKind::Move:
            return "move";
        case InputEventKind::Up:
            return "up";
        case InputEventKind::Cancel:
            return "cancel";
        case InputEventKind::KeyDown:
            return "key";
    }
    return "?";
}

}  // namespace tether

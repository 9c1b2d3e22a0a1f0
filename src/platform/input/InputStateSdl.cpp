// InputState's translation of SDL events; the only input file that sees SDL.
#include <SDL.h>

#include "platform/input/InputState.h"

namespace tether {
namespace {

Key KeyFromSdl(SDL_Keycode sym) {
    if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (sym - SDLK_a));
    if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (sym - SDLK_0));
    switch (sym) {
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // a phone's back button
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        default:
            return Key::Unknown;
    }
}

// Trackpads report fingers in device coordinates, not on the screen: they are not touches of the game.
// SDL can only tell once its video part is up (it dereferences the video device); an event made by
// hand before that is taken as coming from a touch screen.
bool IsTouchScreen(SDL_TouchID touchId) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return true;
    SDL_TouchDeviceType type = SDL_GetTouchDeviceType(touchId);
    return type != SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE && type != SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
}

}  // namespace

InputState::SdlFinger* InputState::FindSdlFinger(int64_t touchId, int64_t sdlFingerId) {
    for (int i = 0; i < sdlFingerCount_; ++i)
        if (sdlFingers_[i].touchId == touchId && sdlFingers_[i].sdlFingerId == sdlFingerId)
            return &sdlFingers_[i];
    return nullptr;
}

int InputState::AllocateSdlFinger(int64_t touchId, int64_t sdlFingerId, Vec2 position) {
    if (sdlFingerCount_ == kMaxTouches) return -1;
    // The lowest id that no finger holds or still has events pending, so that a new finger never
    // waits behind an old one's up; keeps recorded scripts readable (fingers 1, 2, ...).
    int id = kMouseFingerId + 1;
    while (FingerIdInUse(id)) ++id;
    sdlFingers_[sdlFingerCount_++] = SdlFinger{touchId, sdlFingerId, id, position};
    return id;
}

void InputState::CancelAllSdl() {
    if (mouseHeld_) QueueEvent(InputEvent::Cancel(kMouseFingerId, mousePosition_));
    mouseHeld_ = false;
    for (int i = 0; i < sdlFingerCount_; ++i)
        QueueEvent(InputEvent::Cancel(sdlFingers_[i].fingerId, sdlFingers_[i].position));
    sdlFingerCount_ = 0;
}

void InputState::HandleSdlEvent(const SDL_Event& event, const ScreenMapping& mapping) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const SDL_MouseButtonEvent& b = event.button;
            if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) return;
            Vec2 p = mapping.WindowToScreen(Vec2(float(b.x), float(b.y)));
            mousePosition_ = p;
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            if (down == mouseHeld_) return;  // a press that began outside the window, or a repeat
            mouseHeld_ = down;
            QueueEvent(down ? InputEvent::Down(kMouseFingerId, p) : InputEvent::Up(kMouseFingerId, p));
            return;
        }
        case SDL_MOUSEMOTION: {
            const SDL_MouseMotionEvent& m = event.motion;
            if (m.which == SDL_TOUCH_MOUSEID) return;
            mousePosition_ = mapping.WindowToScreen(Vec2(float(m.x), float(m.y)));
            QueueEvent(InputEvent::Move(kMouseFingerId, mousePosition_));
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const SDL_TouchFingerEvent& f = event.tfinger;
            if (f.touchId == SDL_MOUSE_TOUCHID || !IsTouchScreen(f.touchId)) return;
            Vec2 p = mapping.NormalizedToScreen(Vec2(f.x, f.y));
            SdlFinger* known = FindSdlFinger(f.touchId, f.fingerId);
            if (event.type == SDL_FINGERDOWN) {
                if (known) return;
                int id = AllocateSdlFinger(f.touchId, f.fingerId, p);
                if (id >= 0) QueueEvent(InputEvent::Down(id, p));
                return;
            }
            if (!known) return;
            known->position = p;
            if (event.type == SDL_FINGERMOTION) {
                QueueEvent(InputEvent::Move(known->fingerId, p));
                return;
            }
            QueueEvent(InputEvent::Up(known->fingerId, p));
            *known = sdlFingers_[--sdlFingerCount_];
            return;
        }
        case SDL_KEYDOWN: {
            if (event.key.repeat) return;
            Key key = KeyFromSdl(event.key.keysym.sym);
            if (key != Key::Unknown) QueueEvent(InputEvent::KeyDown(key));
            return;
        }
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) CancelAllSdl();
            return;
        case SDL_APP_WILLENTERBACKGROUND:
            CancelAllSdl();
            return;
        default:
            return;
    }
}

}  // namespace tether

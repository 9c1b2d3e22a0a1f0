#pragma once
// The game's window and its GL context.
//
// Opening a Window initialises SDL's video subsystem, makes a resizable, high-DPI aware window and an
// OpenGL 3.3 core context (OpenGL ES 3.0 on phones), and makes the context current. The window shows
// the virtual screen letterboxed (VirtualScreen.h). With SDL_VIDEODRIVER=offscreen the window has no
// display and the context renders through EGL, which is how tests draw.
//
// Ownership: the RenderSystem owns the Window it draws to; the input module reads window-to-virtual
// mappings through it. The window must outlive every GL object (the RenderSystem sees to that).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Math.h"

struct SDL_Window;

namespace tether {

struct WindowSettings {
    std::string title = "tether";
    int width = 540;  // window units (points); the drawable may be larger on high-DPI screens
    int height = 960;
    bool hidden = false;
    bool vsync = false;  // the app limits its own frame rate
};

class Window {
public:
    // Returns null and fills `error` (when given) if SDL, the window or the context cannot be made.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string* error = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t id() const;
    bool isGles() const { return gles_; }

    // Window size in window units, as SDL reports touch and mouse positions.
    void GetSize(int& width, int& height) const;
    // Size of the GL drawable in pixels.
    void GetDrawableSize(int& width, int& height) const;
    // Maps a mouse or touch position in window units (origin top-left) to virtual screen pixels
    // (origin bottom-left, y up), through the current letterbox.
    Vec2 WindowToVirtual(Vec2 windowPoint) const;
    Vec2 VirtualToWindow(Vec2 virtualPoint) const;

    void MakeCurrent();
    void Swap();

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
};

}  // namespace tether

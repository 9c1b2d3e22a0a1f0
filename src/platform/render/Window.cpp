#include "platform/render/Window.h"

#include <SDL2/SDL.h>

#if defined(__linux__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/render/VirtualScreen.h"

namespace tether {

namespace {
#if defined(__ANDROID__) || defined(__IPHONEOS__) || defined(__EMSCRIPTEN__)
constexpr bool kUseGles = true;
#else
constexpr bool kUseGles = false;
#endif

void Fail(std::string* error, const std::string& what) {
    std::string line = what + ": " + SDL_GetError();
    Log::Write(line);
    if (error) *error = line;
}
// Mesa's GL drivers hold heap blocks that only their own globals point to, and are unloaded when the
// last context goes: at exit those blocks then read as leaked (240 bytes under LeakSanitizer with the
// software driver), which hides real leaks behind a report that is never ours. The drivers loaded for
// our context are pinned for the life of the process instead; nothing is lost, since the window only
// closes when the program ends.
void PinGlDrivers() {
#if defined(__linux__)
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
            return 0;
        },
        &drivers);
    for (const std::string& path : drivers) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
}  // namespace

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        Fail(error, "Window: SDL video could not start");
        return nullptr;
    }
    std::unique_ptr<Window> w(new Window());
    w->gles_ = kUseGles;
    SDL_GL_ResetAttributes();
    if (kUseGles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Frames are drawn straight into the window at its own size, so it has its own depth buffer.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (settings.hidden) flags |= SDL_WINDOW_HIDDEN;
    w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  settings.width, settings.height, flags);
    if (!w->window_) {
        Fail(error, "Window: could not be created");
        return nullptr;  // the destructor quits the video subsystem
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        Fail(error, "Window: no OpenGL context");
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, static_cast<SDL_GLContext>(w->context_));
    PinGlDrivers();
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

uint32_t Window::id() const {
    return SDL_GetWindowID(window_);
}

void Window::GetSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void Window::GetDrawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

Vec2 Window::WindowToVirtual(Vec2 windowPoint) const {
    int w = 0, h = 0;
    GetSize(w, h);
    return tether::WindowToVirtual(windowPoint, w, h);
}

Vec2 Window::VirtualToWindow(Vec2 virtualPoint) const {
    int w = 0, h = 0;
    GetSize(w, h);
    return tether::VirtualToWindow(virtualPoint, w, h);
}

void Window::MakeCurrent() {
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

}  // namespace tether

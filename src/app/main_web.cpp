// tether's entry point in the browser. The page's animation callback drives World::Step, one frame per
// call, in place of main.cpp's loop.
//
// Start-up order: the data folder is mounted on the browser's storage (IndexedDB) and read back into
// memory first; only then is the engine built, so that the save store opens on the saved file. Each
// committed save-store write copies the folder back to the browser's storage.
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <memory>

#include "app/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/store/StoreSystem.h"

namespace {

constexpr const char* kDataDir = "/tether";
constexpr const char* kAssetsDir = "/assets";  // where --preload-file puts the assets

// The bodies below are JavaScript.
// clang-format off
// Mounts `dir` on IndexedDB, reads what it holds, then calls tether_start. A storage that cannot be read
// (private browsing, no IndexedDB) is logged and the game starts with an empty folder.
EM_JS(void, MountDataFolder, (const char* dir), {
    var path = UTF8ToString(dir);
    Module.tetherSyncs = 0;
    try {
        FS.mkdir(path);
        FS.mount(IDBFS, {}, path);
    } catch (e) {
        console.error("tether: cannot mount the browser storage at " + path + ": " + e);
    }
    FS.syncfs(true, function(err) {
        if (err) console.error("tether: cannot read the browser storage: " + err);
        _tether_start();
    });
});

// Copies the data folder to IndexedDB. One copy runs at a time; writes that come during one are
// covered by one more copy after it. Module.tetherSyncs counts the finished copies.
EM_JS(void, SyncDataFolder, (), {
    if (Module.tetherSyncBusy) {
        Module.tetherSyncAgain = true;
        return;
    }
    Module.tetherSyncBusy = true;
    var run = function() {
        Module.tetherSyncAgain = false;
        FS.syncfs(false, function(err) {
            if (err) console.error("tether: cannot write the browser storage: " + err);
            if (Module.tetherSyncAgain) {
                run();
                return;
            }
            Module.tetherSyncBusy = false;
            Module.tetherSyncs++;
        });
    };
    run();
});

// The first drawn frame, in milliseconds since the page started loading.
EM_JS(void, ReportFirstFrame, (), {
    Module.tetherFirstFrameMs = performance.now();
    console.log("tether: first frame drawn " + Math.round(Module.tetherFirstFrameMs) + " ms after page load");
});

// The page's viewport in CSS pixels: the canvas fills it.
EM_JS(int, ViewportWidth, (), { return window.innerWidth; });
EM_JS(int, ViewportHeight, (), { return window.innerHeight; });
// clang-format on

struct WebApp {
    std::unique_ptr<tether::Engine> engine;
    double lastMs = 0;
    bool drewFrame = false;
};
WebApp* gApp = nullptr;

void Frame() {
    tether::World& world = gApp->engine->world();
    auto* input = world.GetSystem<tether::InputSystem>();
    auto* render = world.GetSystem<tether::RenderSystem>();
    if (const tether::Window* window = render ? render->window() : nullptr) {
        // A turned phone or a resized browser window: the canvas follows the viewport.
        int w = 0, h = 0;
        window->GetSize(w, h);
        const int vw = ViewportWidth(), vh = ViewportHeight();
        if (vw > 0 && vh > 0 && (vw != w || vh != h)) {
            SDL_SetWindowSize(window->sdlWindow(), vw, vh);
            window->GetSize(w, h);
        }
        const auto mapping = tether::ScreenMapping::FromFunction(
            tether::Vec2(float(w), float(h)),
            [window](tether::Vec2 p) { return window->WindowToVirtual(p); });
        SDL_Event e;
        while (SDL_PollEvent(&e)) input->HandleSdlEvent(e, mapping);
    }
    const double now = emscripten_get_now();
    const double dt = std::min(0.1, std::max(0.0, (now - gApp->lastMs) / 1000.0));
    gApp->lastMs = now;
    world.Step(dt > 0 ? dt : 1.0 / 60.0);
    if (!gApp->drewFrame) {
        gApp->drewFrame = true;
        ReportFirstFrame();
    }
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE void tether_start() {
    gApp = new WebApp();  // lives as long as the page
    tether::EngineOptions eo;
    eo.headless = false;
    eo.dataDir = kDataDir;
    eo.assetsDir = kAssetsDir;
    eo.logToFile = false;  // the browser's console is the log; a file would only grow in its storage
    tether::Log::SetVerbose(true);  // so every line, diagnostics included, reaches the console
    if (ViewportWidth() > 0 && ViewportHeight() > 0) {
        eo.windowWidth = ViewportWidth();
        eo.windowHeight = ViewportHeight();
    }
    gApp->engine = std::make_unique<tether::Engine>(eo);
    tether::World& world = gApp->engine->world();
    if (auto* store = world.GetSystem<tether::StoreSystem>()) {
        if (store->store().IsPersistent()) store->store().SetOnCommitted([] { SyncDataFolder(); });
    }
    world.LoadScene("Boot");
    gApp->lastMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, 0);
}

int main(int, char**) {
    // Touch is the one pointer stream: a tap must not also arrive as a synthesised mouse click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    MountDataFolder(kDataDir);
    return 0;  // the runtime stays alive; tether_start runs once the storage is read
}

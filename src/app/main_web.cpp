// tether's entry point in the browser. The page's animation callback drives World::Step, one frame per
// call, in place of main.cpp's loop.
//
// Start-up order: the page takes the save's lock (one tab owns the save), mounts the data folder on the
// browser's storage (IndexedDB) and reads it back into memory; only then is the engine built, so that
// the save store opens on the saved file. Each committed save-store write copies the folder back to the
// browser's storage. Without usable storage the folder lives in memory and the page says so once.
// web/phone.js, linked in ahead of the runtime, is the page's half of all this (Module.tetherPhone).
//
// A still picture costs nothing to show: once frames have stopped changing, the loop runs a few times a
// second instead of at the display's rate, and any input brings it straight back (see Pace).
#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <string>

#include "app/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/RenderSystem.h"
#include "platform/render/Window.h"
#include "platform/services/Haptics.h"
#include "platform/store/StoreSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr const char* kDataDir = "/tether";
constexpr const char* kAssetsDir = "/assets";  // where --preload-file puts the assets

// The bodies below are JavaScript; Module.tetherPhone is web/phone.js.
// clang-format off
// Takes the save, mounts `dir` on the browser's storage and reads it, then calls tether_start.
EM_JS(void, StartStorage, (const char* dir), {
    Module.tetherPhone.start(UTF8ToString(dir), function() { _tether_start(); });
});

// Copies the data folder to the browser's storage (retried until it lands).
EM_JS(void, SyncDataFolder, (), { Module.tetherPhone.sync(); });

EM_JS(int, VerboseAsked, (), { return Module.tetherPhone.verbose ? 1 : 0; });

EM_JS(void, MarkStarted, (), { Module.tetherStarted = true; });

// The first drawn frame, in milliseconds since the page started loading.
EM_JS(void, ReportFirstFrame, (int verbose), {
    Module.tetherFirstFrameMs = performance.now();
    if (verbose) console.log("tether: first frame drawn " + Math.round(Module.tetherFirstFrameMs) + " ms after page load");
});

// The canvas's room in CSS pixels: the page inside the phone's safe area (the #safe box of index.html,
// or the whole viewport without one).
EM_JS(int, ViewportWidth, (), {
    var safe = document.getElementById("safe");
    return safe ? Math.round(safe.getBoundingClientRect().width) : window.innerWidth;
});
EM_JS(int, ViewportHeight, (), {
    var safe = document.getElementById("safe");
    return safe ? Math.round(safe.getBoundingClientRect().height) : window.innerHeight;
});

// The canvas's size on the page, whatever SDL chose to set (it leaves the style alone at some pixel
// ratios, and the style sheet cannot know the safe area's size in pixels).
EM_JS(void, SizeCanvas, (int width, int height), {
    Module.canvas.style.width = width + "px";
    Module.canvas.style.height = height + "px";
});

EM_JS(void, Vibrate, (const int* pattern, int count), {
    Module.tetherPhone.vibrate(Array.prototype.slice.call(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count)));
});

EM_JS(void, SetAudioResting, (int resting), { Module.tetherPhone.setAudioResting(resting); });

// The game's controls, for the page's checks: [{name, x, y, width, height}] in CSS pixels.
EM_JS(void, PublishControls, (const char* json), { Module.tetherControls = JSON.parse(UTF8ToString(json)); });
// clang-format on

// What a phone's motor plays for each pulse, in milliseconds (on, off, on...): short, and told apart by
// their rhythm rather than their strength, which a browser cannot set.
struct Vibration {
    int steps[5];
    int count;
};
constexpr Vibration VibrationOf(tether::HapticPulse pulse) {
    switch (pulse) {
        case tether::HapticPulse::Success:
            return {{18, 60, 30}, 3};
        case tether::HapticPulse::Failure:
            return {{45, 55, 45, 55, 45}, 5};
        case tether::HapticPulse::LightImpact:
            return {{8}, 1};
        case tether::HapticPulse::MediumImpact:
            return {{16}, 1};
    }
    return {{0}, 0};
}

// The loop's pace. Full: every display frame. Calm: every other one, once the player has left the
// screen alone for a while and only something like a hint's pulse still moves (drawn at 30 frames a
// second, which such a slow motion does not show, at half the cost). Resting: a few frames a second,
// once nothing on the screen has changed for a while. Input (and a change, for Resting) brings back Full.
enum class Pace { Full, Calm, Resting };
constexpr int kStillFramesBeforeRest = 30;
constexpr int kRestingIntervalMs = 100;
constexpr double kCalmAfterMs = 3000;

struct WebApp {
    std::unique_ptr<tether::Engine> engine;
    double lastMs = 0;
    double lastInputMs = 0;
    bool drewFrame = false;
    bool verbose = false;
    bool hidden = false;
    int stillFrames = 0;
    Pace pace = Pace::Full;
    int audioResting = -1;  // as last told to the page; -1 before the first telling
};
WebApp* gApp = nullptr;

void SetPace(Pace pace) {
    if (pace == gApp->pace || gApp->hidden) return;
    const Pace was = gApp->pace;
    gApp->pace = pace;
    if (pace == Pace::Resting) {
        emscripten_set_main_loop_timing(EM_TIMING_SETTIMEOUT, kRestingIntervalMs);
        return;
    }
    emscripten_set_main_loop_timing(EM_TIMING_RAF, pace == Pace::Calm ? 2 : 1);
    // From the resting pace, the next frame is the next animation frame, not its pending tick.
    if (was == Pace::Resting) {
        emscripten_pause_main_loop();
        emscripten_resume_main_loop();
    }
}

// Input: the loop back at the display's pace.
void WakeLoop() {
    gApp->stillFrames = 0;
    gApp->lastInputMs = emscripten_get_now();
    SetPace(Pace::Full);
}

void TellAudioState(tether::World& world) {
    auto* audio = world.GetSystem<tether::AudioSystem>();
    if (!audio || !audio->deviceOpen()) return;
    const int resting = audio->device().mixing() ? 0 : 1;
    if (resting == gApp->audioResting) return;
    gApp->audioResting = resting;
    SetAudioResting(resting);
}

void Frame() {
    tether::World& world = gApp->engine->world();
    auto* input = world.GetSystem<tether::InputSystem>();
    auto* render = world.GetSystem<tether::RenderSystem>();
    bool events = false;
    if (const tether::Window* window = render ? render->window() : nullptr) {
        // A turned phone or a resized browser window: the canvas follows the viewport.
        int w = 0, h = 0;
        window->GetSize(w, h);
        const int vw = ViewportWidth(), vh = ViewportHeight();
        if (vw > 0 && vh > 0 && (vw != w || vh != h)) {
            SDL_SetWindowSize(window->sdlWindow(), vw, vh);
            window->GetSize(w, h);
            SizeCanvas(w, h);
        }
        const auto mapping = tether::ScreenMapping::FromFunction(
            tether::Vec2(float(w), float(h)),
            [window](tether::Vec2 p) { return window->WindowToVirtual(p); });
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            input->HandleSdlEvent(e, mapping);
            events = true;
        }
    }
    const double now = emscripten_get_now();
    const double dt = std::min(0.1, std::max(0.0, (now - gApp->lastMs) / 1000.0));
    gApp->lastMs = now;
    gApp->engine->Step(dt > 0 ? dt : 1.0 / 60.0);
    if (!gApp->drewFrame) {
        gApp->drewFrame = true;
        ReportFirstFrame(gApp->verbose ? 1 : 0);
    }
    TellAudioState(world);
    // Nothing on the screen has changed for a while: the loop rests, checking a few times a second
    // whether something (a timer, a settling body) changes the picture; input wakes it at once.
    if (events) {
        WakeLoop();
    } else if (render && render->stats().drawn) {
        gApp->stillFrames = 0;
        SetPace(now - gApp->lastInputMs >= kCalmAfterMs ? Pace::Calm : Pace::Full);
    } else if (++gApp->stillFrames >= kStillFramesBeforeRest) {
        SetPace(Pace::Resting);
    }
}

EM_BOOL OnContextLost(int, const void*, void*) {
    tether::Log::Info("web: the graphics context was lost; drawing resumes when it comes back");
    return EM_TRUE;  // taken: the browser may then give the context back
}

EM_BOOL OnContextRestored(int, const void*, void*) {
    if (auto* render = gApp->engine->world().GetSystem<tether::RenderSystem>()) render->RebuildDevice();
    WakeLoop();
    return EM_TRUE;
}

}  // namespace

// The page hidden (another tab, the phone locked, the browser in the background) or shown again.
// Hidden, the game pauses as a window does in the background (time, sound; the save written) and
// the loop stops; shown, it goes on from where it was.
extern "C" EMSCRIPTEN_KEEPALIVE void tether_set_hidden(int hidden) {
    if (!gApp || !gApp->engine || bool(hidden) == gApp->hidden) return;
    gApp->hidden = hidden != 0;
    SDL_Event e{};
    e.type = hidden ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    gApp->engine->HandleSdlEvent(e);
    TellAudioState(gApp->engine->world());
    if (hidden) {
        SyncDataFolder();
        emscripten_pause_main_loop();
    } else {
        gApp->lastMs = emscripten_get_now();  // the time away is not game time
        gApp->lastInputMs = gApp->lastMs;
        gApp->pace = Pace::Full;
        gApp->stillFrames = 0;
        emscripten_set_main_loop_timing(EM_TIMING_RAF, 1);
        emscripten_resume_main_loop();
    }
}

// Input arrived: the loop goes back to the display's pace.
extern "C" EMSCRIPTEN_KEEPALIVE void tether_wake() {
    if (gApp && gApp->engine) WakeLoop();
}

// Game time in seconds, for the page's checks.
extern "C" EMSCRIPTEN_KEEPALIVE double tether_game_time() {
    return gApp && gApp->engine ? gApp->engine->world().time().time : 0.0;
}

// Frames run since the start, for the page's checks.
extern "C" EMSCRIPTEN_KEEPALIVE double tether_frame_count() {
    return gApp && gApp->engine ? double(gApp->engine->world().time().frameCount) : 0.0;
}

// Puts the rectangles of the controls that take taps now in Module.tetherControls (CSS pixels).
extern "C" EMSCRIPTEN_KEEPALIVE void tether_publish_controls() {
    if (!gApp || !gApp->engine) return;
    tether::World& world = gApp->engine->world();
    auto* render = world.GetSystem<tether::RenderSystem>();
    const tether::Window* window = render ? render->window() : nullptr;
    std::vector<tether::Button*> buttons;
    world.FindObjectsOfType(buttons);
    std::string json = "[";
    for (tether::Button* b : buttons) {
        const auto* rect = b->GetComponent<tether::RectTransform>();
        if (!window || !rect || !b->TakesTaps()) continue;
        const tether::UiRect r = rect->ScreenRect();
        const tether::Vec2 a = window->VirtualToWindow(r.min), c = window->VirtualToWindow(r.max);
        char item[256];
        std::snprintf(item, sizeof item,
                      "%s{\"name\":\"%s\",\"x\":%.2f,\"y\":%.2f,\"width\":%.2f,\"height\":%.2f}",
                      json.size() > 1 ? "," : "", b->gameObject().name().c_str(), double(std::min(a.x, c.x)),
                      double(std::min(a.y, c.y)), double(std::abs(c.x - a.x)), double(std::abs(c.y - a.y)));
        json += item;
    }
    json += "]";
    PublishControls(json.c_str());
}

extern "C" EMSCRIPTEN_KEEPALIVE void tether_start() {
    gApp = new WebApp();  // lives as long as the page
    gApp->verbose = VerboseAsked() != 0;
    tether::EngineOptions eo;
    eo.headless = false;
    eo.dataDir = kDataDir;
    eo.assetsDir = kAssetsDir;
    eo.logToFile = false;         // the browser's console is the log; a file would only grow in its storage
    eo.analyticsJournal = false;  // likewise: analytics calls reach the log (the console) only
    eo.soundAfterFirstFrame = true;
    // Diagnostics reach the console only when the address asks for them (?verbose).
    tether::Log::SetVerbose(gApp->verbose);
    if (ViewportWidth() > 0 && ViewportHeight() > 0) {
        eo.windowWidth = ViewportWidth();
        eo.windowHeight = ViewportHeight();
    }
    gApp->engine = std::make_unique<tether::Engine>(eo);
    SizeCanvas(eo.windowWidth, eo.windowHeight);
    tether::World& world = gApp->engine->world();
    if (auto* store = world.GetSystem<tether::StoreSystem>()) {
        if (store->store().IsPersistent()) store->store().SetOnCommitted([] { SyncDataFolder(); });
    }
    if (auto* haptics = world.GetSystem<tether::Haptics>()) {
        haptics->SetVibrator([](tether::HapticPulse pulse) {
            const Vibration v = VibrationOf(pulse);
            if (v.count > 0) Vibrate(v.steps, v.count);
        });
    }
    if (auto* render = world.GetSystem<tether::RenderSystem>()) {
        render->barsInClearColor = true;  // the bars meet the page, which is the sky's colour too
    }
    emscripten_set_webglcontextlost_callback("#canvas", nullptr, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback("#canvas", nullptr, EM_TRUE, OnContextRestored);
    world.LoadScene("Boot");
    gApp->lastMs = gApp->lastInputMs = emscripten_get_now();
    emscripten_set_main_loop(Frame, 0, 0);
    MarkStarted();
}

int main(int, char**) {
    // Touch is the one pointer stream: a tap must not also arrive as a synthesised mouse click.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    StartStorage(kDataDir);
    return 0;  // the runtime stays alive; tether_start runs once the storage is read
}

// tether's entry point: parses the command line, assembles the engine, and owns the frame loop (the
// World runs one frame per Step, so another host, such as a phone's display link, can drive it too).
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/Engine.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

namespace {

void PrintHelp() {
    std::printf(
        "tether %s - a touch puzzle game\n"
        "usage: tether [options]\n"
        "  --headless              no window, no GL, no audio device; exact 1/60 s frames, as fast as possible\n"
        "  --frames N              stop after N frames\n"
        "  --data-dir DIR          save store, analytics log, log file and screenshots go here\n"
        "  --scene NAME            start at scene NAME (assets/scenes/NAME.json) instead of Boot\n"
        "  --input FILE            scripted touches: lines 'FRAME down|move|up|cancel X Y' (screen pixels)\n"
        "                          or 'FRAME down|move|up|cancel ground X Z' (a point on the board)\n"
        "  --record FILE           write the player's touches in that format\n"
        "  --screenshot FILE       save a frame as PNG (with --at-frame N, default the last frame)\n"
        "  --at-frame N            the frame --screenshot captures\n"
        "  --validate              check every scene and template under assets/, exit 1 on any error\n"
        "  --watch                 rebuild the level being played whenever its file changes on disk\n"
        "  --assets DIR            the assets folder (default: the source tree's assets/)\n"
        "  --help                  this text\n"
        "  --version               the version\n",
        TETHER_VERSION);
}

struct Options {
    bool headless = false;
    long frames = -1;
    std::string dataDir, scene = "Boot", input, record, screenshot, assets;
    long atFrame = -1;
    bool validate = false;
    bool watch = false;
};

bool ParseNumber(const char* text, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!end || *end != '\0' || v < 0) return false;
    out = v;
    return true;
}

int Parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tether: %s needs a value (see --help)\n", what);
                return nullptr;
            }
            return argv[++i];
        };
        const char* v = nullptr;
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("tether %s\n", TETHER_VERSION);
            return 0;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--validate") {
            o.validate = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--frames" || a == "--at-frame") {
            if (!(v = value(a.c_str()))) return 2;
            long n = 0;
            if (!ParseNumber(v, n)) {
                std::fprintf(stderr, "tether: %s expects a whole number, not '%s'\n", a.c_str(), v);
                return 2;
            }
            (a == "--frames" ? o.frames : o.atFrame) = n;
        } else if (a == "--data-dir" || a == "--scene" || a == "--input" || a == "--record" ||
                   a == "--screenshot" || a == "--assets") {
            if (!(v = value(a.c_str()))) return 2;
            std::string& dst = a == "--data-dir" ? o.dataDir
                               : a == "--scene"  ? o.scene
                               : a == "--input"  ? o.input
                               : a == "--record" ? o.record
                               : a == "--assets" ? o.assets
                                                 : o.screenshot;
            dst = v;
        } else {
            std::fprintf(stderr, "tether: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = Parse(argc, argv, o); rc >= 0) return rc;

    tether::EngineOptions eo;
    eo.headless = o.headless || o.validate;
    eo.dataDir = o.dataDir;
    eo.watchLevels = o.watch;
    eo.assetsDir = o.assets.empty() ? TETHER_DEFAULT_ASSETS_DIR : o.assets;
    tether::Engine engine(eo);

    if (o.validate) {
        std::vector<std::string> errors;
        const int n = engine.ValidateAssets(errors);
        for (const auto& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        std::printf("%s: %d error(s)\n", eo.assetsDir.c_str(), n);
        return n == 0 ? 0 : 1;
    }

    tether::World& world = engine.world();
    auto* input = world.GetSystem<tether::InputSystem>();
    auto* render = world.GetSystem<tether::RenderSystem>();
    std::string error;
    if (!o.input.empty() && !input->LoadScript(o.input, error)) {
        std::fprintf(stderr, "tether: %s\n", error.c_str());
        return 2;
    }
    if (!o.record.empty() && !input->StartRecording(o.record, error)) {
        std::fprintf(stderr, "tether: %s\n", error.c_str());
        return 2;
    }
    // Scripted ground points are converted through whichever camera is the main one at that frame.
    input->SetWorldToScreen([&world](const tether::Vec3& p) {
        tether::Camera* cam = tether::Camera::Main(world);
        const tether::Vec3 s = cam ? cam->WorldToScreenPoint(p) : tether::Vec3(0);
        return tether::Vec2(s.x, s.y);
    });

    world.LoadScene(o.scene);
    const long captureFrame = !o.screenshot.empty() ? (o.atFrame >= 0 ? o.atFrame : std::max(0L, o.frames - 1)) : -1;
    const bool windowed = !engine.headless() && render && render->window();
    using Clock = std::chrono::steady_clock;
    auto last = Clock::now();
    bool quit = false;
    for (long frame = 0; !quit && (o.frames < 0 || frame < o.frames); ++frame) {
        if (frame == captureFrame && render) render->RequestCapture(o.screenshot);
        double dt = 1.0 / 60.0;
        if (windowed) {
            SDL_Event e;
            const tether::Window* window = render->window();
            int w = 0, h = 0;
            window->GetSize(w, h);
            const auto mapping = tether::ScreenMapping::FromFunction(
                tether::Vec2(float(w), float(h)), [window](tether::Vec2 p) { return window->WindowToVirtual(p); });
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                input->HandleSdlEvent(e, mapping);
            }
            // Frame limiter: no vsync under Xvfb or offscreen, so the loop keeps its own pace.
            const int fps = world.targetFrameRate() > 0 ? world.targetFrameRate() : 60;
            const auto target = std::chrono::duration<double>(1.0 / fps);
            auto now = Clock::now();
            if (now - last < target) {
                std::this_thread::sleep_for(target - (now - last));
                now = Clock::now();
            }
            dt = std::min(0.1, std::chrono::duration<double>(now - last).count());
            last = now;
        }
        world.Step(dt);
    }
    return 0;
}

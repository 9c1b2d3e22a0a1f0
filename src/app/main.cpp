// tether's entry point: parses the command line, assembles the engine, and owns the frame loop (the
// World runs one frame per Step, so another host, such as a phone's display link, can drive it too).
#include <SDL.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "app/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/MutedStderr.h"
#include "platform/core/QuitSignal.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputSystem.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"

namespace {

void PrintHelp() {
    std::printf(
        "tether %s - a touch puzzle game\n"
        "usage: tether [options]\n"
        "  --headless              no window, no GL, no audio device; exact 1/60 s frames, as fast as "
        "possible\n"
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
        "  --seed N                the random seed (0 to 4294967295), for a run that repeats its draws;\n"
        "                          default: a fresh one, written to the log (and by --record to the "
        "recording)\n"
        "  --verbose               diagnostics on stderr too, not only in the log file\n"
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
    bool verbose = false;
    std::optional<uint32_t> seed;
};

bool ParseNumber(const char* text, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (!end || end == text || *end != '\0' || v < 0 || errno == ERANGE) return false;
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
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--seed") {
            if (!(v = value(a.c_str()))) return 2;
            long n = 0;
            if (!ParseNumber(v, n) || n > long(UINT32_MAX)) {
                std::fprintf(stderr, "tether: --seed expects a whole number from 0 to 4294967295, not '%s'\n",
                             tether::Excerpt(v).c_str());
                return 2;
            }
            o.seed = uint32_t(n);
        } else if (a == "--frames" || a == "--at-frame") {
            if (!(v = value(a.c_str()))) return 2;
            long n = 0;
            if (!ParseNumber(v, n)) {
                std::fprintf(stderr, "tether: %s expects a whole number, not '%s'\n", a.c_str(),
                             tether::Excerpt(v).c_str());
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
            std::fprintf(stderr, "tether: unknown option '%s' (see --help)\n", tether::Excerpt(a).c_str());
            return 2;
        }
    }
    return -1;
}

// A window needs a display. SDL falls back to its offscreen driver by itself when it finds none, which
// would run an invisible game: unless that driver was asked for, say what to do instead.
bool HaveDisplay(bool verbose) {
    bool started = false;
    {
        tether::MutedStderr muted(!verbose);  // the display libraries' own complaints while probing
        started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    if (!started) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool asked = std::getenv("SDL_VIDEODRIVER") != nullptr;
    const bool real = driver && std::string(driver) != "offscreen" && std::string(driver) != "dummy";
    // Kept up for the window, which would otherwise connect to the display a second time; SDL_Quit at
    // exit closes it.
    if (!real && !asked) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return real || asked;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (const int rc = Parse(argc, argv, o); rc >= 0) return rc;
    tether::Log::SetVerbose(o.verbose);
    // Declared before the engine, so it runs after the engine is gone: SDL's last subsystems and its
    // desktop bus connection close before the process ends.
    struct SdlQuitAtExit {
        ~SdlQuitAtExit() { SDL_Quit(); }
    } sdlQuit;
    tether::InstallQuitSignalHandlers();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours turn SIGINT/SIGTERM into a clean quit

    const bool headless = o.headless || o.validate;
    if (!headless && !HaveDisplay(o.verbose)) {
        std::fprintf(
            stderr,
            "tether: no display for a window: run it under xvfb-run (xvfb-run -s \"-screen 0 1280x1024x24\" "
            "./run.sh), or with SDL_VIDEODRIVER=offscreen, or with --headless\n");
        return 1;
    }

    tether::EngineOptions eo;
    eo.headless = headless;
    eo.dataDir = o.dataDir;
    eo.watchLevels = o.watch;
    eo.assetsDir = o.assets.empty() ? TETHER_DEFAULT_ASSETS_DIR : o.assets;

    // Checked before anything starts, so that a typo stops the run instead of playing an empty scene.
    std::string error;
    tether::InputScript script;
    if (!o.input.empty() && !tether::InputScript::Load(o.input, script, error)) {
        std::fprintf(stderr, "tether: %s\n", error.c_str());
        return 2;
    }
    if (!o.validate) {
        std::error_code ec;
        const std::string sceneFile = eo.assetsDir + "/scenes/" + o.scene + ".json";
        if (!std::filesystem::is_regular_file(sceneFile, ec)) {
            std::fprintf(stderr, "tether: --scene '%s': no such scene (%s is not a file)\n",
                         tether::Excerpt(o.scene).c_str(), tether::Excerpt(sceneFile).c_str());
            return 2;
        }
    }
    // A replay draws what the recorded run drew, unless --seed says otherwise.
    eo.seed = o.seed ? o.seed : script.seed();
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
    if (!o.input.empty()) input->SetScript(std::move(script));
    if (!o.record.empty() && !input->StartRecording(o.record, error, engine.seed())) {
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
    const long captureFrame =
        !o.screenshot.empty() ? (o.atFrame >= 0 ? o.atFrame : std::max(0L, o.frames - 1)) : -1;
    const bool windowed = !engine.headless() && render && render->window();
    using Clock = std::chrono::steady_clock;
    // As if a frame had just ended a frame's length ago: the first frame is drawn at once, not after a
    // frame of sleep.
    auto last =
        Clock::now() - std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    bool quit = false;
    for (long frame = 0; !quit && (o.frames < 0 || frame < o.frames);) {
        double dt = 1.0 / 60.0;
        if (windowed) {
            SDL_Event e;
            const tether::Window* window = render->window();
            int w = 0, h = 0;
            window->GetSize(w, h);
            const auto mapping = tether::ScreenMapping::FromFunction(
                tether::Vec2(float(w), float(h)),
                [window](tether::Vec2 p) { return window->WindowToVirtual(p); });
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                engine.HandleSdlEvent(e);
                input->HandleSdlEvent(e, mapping);
            }
            if (engine.paused()) {
                // In the background: no frames, no drawing; wake for the event that brings it back.
                SDL_WaitEventTimeout(nullptr, 100);
                last = Clock::now();
                if (tether::QuitSignalReceived()) quit = true;
                continue;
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
        if (frame == captureFrame && render) render->RequestCapture(o.screenshot);
        engine.Step(dt);
        ++frame;
        // A signal ends the run after the frame it came in; the engine then closes the store.
        if (const int signal = tether::QuitSignalReceived()) {
            tether::Log::Info("quit on signal " + std::to_string(signal));
            quit = true;
        }
    }
    return 0;
}

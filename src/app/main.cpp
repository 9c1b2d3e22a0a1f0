// tether's entry point: parses the command line, then runs the frame loop headless or in a window.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace {

void PrintHelp() {
    std::printf(
        "tether %s\n"
        "usage: tether [options]\n"
        "  --headless          no window, no GL, no audio device; exact 1/60 s frames\n"
        "  --frames N          stop after N frames\n"
        "  --data-dir DIR      save store, analytics log and screenshots go here\n"
        "  --help              this text\n"
        "  --version           the version\n",
        TETHER_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    long frames = -1;
    std::string dataDir;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tether: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--help" || a == "-h") {
            PrintHelp();
            return 0;
        } else if (a == "--version") {
            std::printf("tether %s\n", TETHER_VERSION);
            return 0;
        } else if (a == "--headless") {
            headless = true;
        } else if (a == "--frames") {
            frames = std::strtol(next("--frames"), nullptr, 10);
        } else if (a == "--data-dir") {
            dataDir = next("--data-dir");
        } else {
            std::fprintf(stderr, "tether: unknown option '%s' (see --help)\n", a.c_str());
            return 2;
        }
    }
    tether::World world;
    for (long f = 0; frames < 0 || f < frames; ++f) world.Step(1.0 / 60.0);
    (void)headless;
    return 0;
}

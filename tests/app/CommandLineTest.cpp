// The program as it is started: bad command lines and scripts, the data folder's files from the first
// run, the random seed, signals, quiet output, no display, and a window run under the sanitizers.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "RunTest.h"
#include "platform/store/SaveStore.h"

namespace tether::testing {
namespace {

namespace fs = std::filesystem;

std::string Solution(int level) {
    char name[64];
    std::snprintf(name, sizeof name, "%s/tests/scenarios/solutions/level_%02d.txt", TETHER_SOURCE_DIR, level);
    return name;
}

// ---- errors ----

TEST(CommandLine, BadArgumentsAndScriptsExitTwoWithOneShortLine) {
    TempFolder tmp;
    const std::string hugeNumber(100000, '9');  // near the longest argument the system passes
    {
        std::ofstream(tmp / "move_first.txt") << "3 move 540 960\n";
        std::ofstream(tmp / "huge.txt") << "0 down " << std::string(1 << 20, '9') << "x 2\n";
    }
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--headless", "--scene", "NoSuchScene"}, "no such scene"},
        {{"--headless", "--input", tmp.path()}, "is a folder"},
        {{"--headless", "--input", tmp / "absent.txt"}, "cannot open"},
        {{"--headless", "--input", tmp / "move_first.txt"}, "finger 0 is not down"},
        {{"--headless", "--input", tmp / "huge.txt"}, "is not a finite number"},
        {{"--headless", "--frames", hugeNumber}, "expects a whole number"},
        {{"--headless", "--frames", "-3"}, "expects a whole number"},
        {{"--headless", "--seed", "4294967296"}, "--seed expects"},
        {{"--headless", "--seed", "x"}, "--seed expects"},
        {{"--headless", "--" + std::string(5000, 'z')}, "unknown option"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back().substr(0, 60));
        const RunResult r = RunTether(RunOptions(c.args).Env("XDG_DATA_HOME", tmp.path()));
        EXPECT_TRUE(r.exited) << r.err;
        EXPECT_EQ(r.exitCode, 2) << r.err.substr(0, 300);
        EXPECT_EQ(CountLines(r.err), 1) << r.err.substr(0, 300);
        EXPECT_LE(r.err.size(), 260u) << r.err.substr(0, 300);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err.substr(0, 300);
    }
}

TEST(CommandLine, WithoutADisplayAWindowRunSaysWhatToDo) {
    const RunResult r =
        RunTether(RunOptions({"--frames", "5"}).Unset({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}));
    EXPECT_TRUE(r.exited);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find("xvfb-run"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("SDL_VIDEODRIVER=offscreen"), std::string::npos) << r.err;
}

// ---- the data folder ----

TEST(DataFolder, TheFirstRunIntoANewFolderWritesTheLogThere) {
    TempFolder tmp;
    const std::string folder = tmp / "not/there/yet";
    const RunResult r = RunTether(RunOptions({"--headless", "--frames", "30", "--data-dir", folder}));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(folder + "/save.db"));
    EXPECT_TRUE(fs::exists(folder + "/analytics.jsonl"));
    const std::string log = ReadFile(folder + "/tether.log");
    EXPECT_NE(log.find("random seed "), std::string::npos) << log;
    EXPECT_NE(log.find("builds template 0"), std::string::npos) << log;
}

// ---- the random seed ----

// "random seed N" and "level L builds template T" from a run's log, the last of each.
struct Draw {
    std::string seed, level, templ;
};
Draw LastDraw(const std::string& log) {
    Draw d;
    const std::regex seed("random seed ([0-9]+)"), build("level ([0-9]+) builds template ([0-9]+)");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), seed); it != std::sregex_iterator(); ++it)
        d.seed = (*it)[1];
    for (auto it = std::sregex_iterator(log.begin(), log.end(), build); it != std::sregex_iterator(); ++it) {
        d.level = (*it)[1];
        d.templ = (*it)[2];
    }
    return d;
}

// Past the last level the template is drawn: each launch draws afresh, a given seed (or a recording's)
// draws the same again.
TEST(Seed, EachLaunchDrawsAfreshAndASeedOrARecordingRepeatsTheDraw) {
    TempFolder tmp;
    auto run = [&](const std::string& name, std::vector<std::string> extra) {
        const std::string folder = tmp / name;
        SaveStore::Open(folder).SetInt("LEVEL", 30);
        std::vector<std::string> args = {"--headless", "--frames", "30", "--data-dir", folder};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult r = RunTether(RunOptions(args));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const Draw d = LastDraw(ReadFile(folder + "/tether.log"));
        EXPECT_EQ(d.level, "30");
        EXPECT_FALSE(d.templ.empty());
        return d;
    };
    const Draw a = run("a", {}), b = run("b", {});
    EXPECT_NE(a.seed, b.seed) << "a fixed seed repeats the draw at every launch";

    const Draw s1 = run("s1", {"--seed", "4242"}), s2 = run("s2", {"--seed", "4242"});
    EXPECT_EQ(s1.seed, "4242");
    EXPECT_EQ(s1.templ, s2.templ);

    const std::string recording = tmp / "rec.txt";
    const Draw recorded = run("rec", {"--record", recording});
    EXPECT_NE(ReadFile(recording).find("seed " + recorded.seed + "\n"), std::string::npos)
        << ReadFile(recording);
    const Draw replayed = run("replay", {"--input", recording});
    EXPECT_EQ(replayed.seed, recorded.seed);
    EXPECT_EQ(replayed.templ, recorded.templ);
}

// ---- signals ----

// A terminal's Ctrl-C or a service manager's stop: the frame ends, the store closes cleanly (its
// write-ahead log folded back and removed), the program exits 0.
TEST(Signals, EndAHeadlessRunCleanly) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig == SIGTERM ? "SIGTERM" : "SIGINT");
        TempFolder tmp;
        const std::string folder = tmp / "data";
        bool sent = false;
        auto sendOnceBuilt = [&](int pid) {
            // Once the level has been built, the store is open and has been written.
            for (int i = 0; i < 2000 && !sent; ++i) {
                if (ReadFile(folder + "/tether.log").find("builds template") != std::string::npos) {
                    kill(pid, sig);
                    sent = true;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        };
        const RunResult r = RunTether(
            RunOptions({"--headless", "--data-dir", folder}).Timeout(60).WhileRunning(sendOnceBuilt));
        ASSERT_TRUE(sent);
        EXPECT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_FALSE(fs::exists(folder + "/save.db-wal")) << "the store was not closed";
        EXPECT_EQ(SaveStore::Open(folder).origin(), SaveStoreOrigin::Existing);
    }
}

// ---- output ----

// A played level prints nothing on stderr: the game's diagnostics (a collider entering a trigger, the
// analytics calls) go to the log file; --verbose shows them as well.
TEST(Output, DiagnosticsGoToTheLogFileAndToStderrOnlyWhenVerbose) {
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose" : "quiet");
        TempFolder tmp;
        const std::string folder = tmp / "data";
        std::vector<std::string> args = {"--headless", "--frames", "400",      "--data-dir",
                                         folder,       "--input",  Solution(1)};
        if (verbose) args.push_back("--verbose");
        const RunResult r = RunTether(RunOptions(args));
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string log = ReadFile(folder + "/tether.log");
        EXPECT_NE(log.find("\"level_complete\""), std::string::npos) << "the solution completes the level";
        EXPECT_NE(log.find("Collider)"), std::string::npos) << log;
        if (verbose) {
            EXPECT_NE(r.err.find("Collider)"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("analytics: "), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
    }
}

// A window run, with no sound card and leak detection on: the game's one audio fallback line at most,
// none of the audio library's own, and no leak but those from outside our code that the suppressions
// file names. Through SDL's offscreen driver, and under Xvfb where it is installed.
TEST(Output, WindowRunWithoutASoundCardIsQuietAndLeakFree) {
    const bool haveXvfb = std::system("command -v xvfb-run >/dev/null 2>&1") == 0;
    for (bool xvfb : {false, true}) {
        if (xvfb && !haveXvfb) {
            std::printf("xvfb-run is not installed: the Xvfb window run is left out\n");
            continue;
        }
        SCOPED_TRACE(xvfb ? "xvfb" : "offscreen");
        TempFolder tmp;
        std::vector<std::string> args = {"--frames", "20", "--data-dir", tmp / "data"};
        RunOptions options(args);
        if (xvfb) {
            options = RunOptions({"-a", "-s", "-screen 0 1280x1024x24", TETHER_EXE, "--frames", "20",
                                  "--data-dir", tmp / "data"});
            options.program = "xvfb-run";
        } else {
            options.Env("SDL_VIDEODRIVER", "offscreen");
        }
        options.Env("ASAN_OPTIONS", "detect_leaks=1")
            .Env("LSAN_OPTIONS",
                 std::string("suppressions=") + TETHER_LSAN_SUPPRESSIONS + ":print_suppressions=0")
            .Unset(xvfb ? std::vector<std::string>{"SDL_AUDIODRIVER", "SDL_VIDEODRIVER"}
                        : std::vector<std::string>{"SDL_AUDIODRIVER"});
        const RunResult r = RunTether(options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err.find("LeakSanitizer"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
        EXPECT_LE(CountLines(r.err), 1) << r.err;
    }
}

}  // namespace
}  // namespace tether::testing

// Every shipped level played by its recorded solution in a whole headless process of the game, as a
// player's machine would run it: `tether --headless --frames 3000 --input <solution>`, the save store
// set to that level first, the process pinned to one core. 3,000 frames are 50 s of play; a level
// must run at 1,500 times real time or more (the process's CPU time, start and exit included), or
// its row fails. Each run must win its level.
//
//   build/rel/bench/bench_game_level_runs [--benchmark_filter=line_08]
//   TETHER_BENCH_CPU=3 ...   the core to pin the runs to (default: the core this program starts on)
//   TETHER_BENCH_EXE=path    another build of the game to run (to set two builds side by side)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/LevelManager.h"
#include "platform/store/SaveStore.h"
#include "scenarios/ShippedLevels.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 3000;
constexpr double kPlayedSeconds = kFrames / 60.0;
constexpr double kLeastTimesRealTime = 1500;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct RunTimes {
    bool ok = false;
    std::string error;
    double wallSeconds = 0, cpuSeconds = 0;
};

int PinnedCpu() {
    if (const char* e = std::getenv("TETHER_BENCH_CPU")) return std::atoi(e);
    const int cpu = sched_getcpu();
    return cpu < 0 ? 0 : cpu;
}

// One whole run of `level` (stored index `index`) in a fresh data folder under `folder`.
RunTimes RunLevel(const std::string& level, int index, const fs::path& folder, int cpu) {
    RunTimes r;
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        tether::SaveStore store = tether::SaveStore::Open(folder.string());
        if (!store.SetInt(tether::game::LevelManager::kLevelKey, index).ok()) {
            r.error = "the save store could not be set to the level";
            return r;
        }
    }
    const std::string solution =
        std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/" + level + ".txt";
    const char* other = std::getenv("TETHER_BENCH_EXE");
    std::vector<std::string> args = {other && *other ? other : TETHER_EXE,
                                     "--headless",
                                     "--frames",
                                     std::to_string(kFrames),
                                     "--data-dir",
                                     folder.string(),
                                     "--assets",
                                     TETHER_ASSETS_DIR,
                                     "--input",
                                     solution};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, STDOUT_FILENO);
        dup2(quiet, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) {
        r.error = "the game could not be started";
        return r;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    r.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        r.error = "the game did not exit cleanly";
        return r;
    }
    // The game's own log says when a level is won.
    if (ReadText(folder / "tether.log").find("\"name\":\"level_complete\"") == std::string::npos) {
        r.error = "the solution did not win the level";
        return r;
    }
    r.ok = true;
    return r;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void BM_LevelRun(benchmark::State& state, const std::string& level, int index) {
    const fs::path folder = fs::temp_directory_path() / ("tether_level_run_" + std::to_string(getpid()));
    const int cpu = PinnedCpu();
    std::vector<double> wall, cpuTimes;
    for (auto _ : state) {
        const RunTimes r = RunLevel(level, index, folder, cpu);
        if (!r.ok) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        state.SetIterationTime(r.wallSeconds);
        wall.push_back(r.wallSeconds);
        cpuTimes.push_back(r.cpuSeconds);
    }
    fs::remove_all(folder);
    if (cpuTimes.empty()) return;
    const double cpuMedian = Median(cpuTimes);
    state.counters["cpu_ms"] = 1e3 * cpuMedian;
    state.counters["times_real_time"] = kPlayedSeconds / cpuMedian;
    state.counters["wall_times_real_time"] = kPlayedSeconds / Median(wall);
    if (kPlayedSeconds / cpuMedian < kLeastTimesRealTime) {
        const std::string why = "the level runs at " + std::to_string(int(kPlayedSeconds / cpuMedian)) +
                                " times real time, under 1,500 (" + std::to_string(int(1e3 * cpuMedian)) +
                                " ms)";
        state.SkipWithError(why.c_str());
    }
}

// A level with a recorded solution that the game scene does not play would measure nothing: it fails.
void BM_LevelNotPlayed(benchmark::State& state, const std::string& level) {
    for (auto _ : state) {
    }
    state.SkipWithError(("a solution for " + level + ", which the game scene does not play").c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> order = tether::testing::GameSceneLevels();
    std::vector<std::string> levels;
    for (const auto& e : fs::directory_iterator(fs::path(TETHER_SOURCE_DIR) / "tests/scenarios/solutions")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".txt" && stem.find('_') != std::string::npos &&
            stem.rfind("_bad") != stem.size() - 4 && stem.find("levels") == std::string::npos)
            levels.push_back(stem);
    }
    std::sort(levels.begin(), levels.end());
    for (const std::string& level : levels) {
        const auto it = std::find(order.begin(), order.end(), level);
        if (it == order.end()) {
            benchmark::RegisterBenchmark(("BM_LevelRun/" + level).c_str(), BM_LevelNotPlayed, level)
                ->Iterations(1);
            continue;
        }
        benchmark::RegisterBenchmark(("BM_LevelRun/" + level).c_str(), BM_LevelRun, level,
                                     int(it - order.begin()))
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

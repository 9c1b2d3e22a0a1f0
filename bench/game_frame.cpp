// Whole headless frames of the game on the largest shipped level: time per frame, the speed of a
// headless play relative to real time, and the allocations of a steady frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "game/flow/GameController.h"
#include "support/GameFixture.h"

namespace {
using tether::testing::GameFixture;

constexpr int kLargestLevel = 7;  // level_08: four pieces on a 6 x 8 board

void StartLargestLevel(GameFixture& game) {
    (void)game.store().SetInt("LEVEL", kLargestLevel);
    game.Load("Main");
    game.Step(120);  // built, started, settled
}

void BM_HeadlessFrameOnLargestLevel(benchmark::State& state) {
    GameFixture game;
    StartLargestLevel(game);
    for (auto _ : state) game.Step();
    // Real time per game second: 60 frames of this cost, against one second of play.
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrameOnLargestLevel)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameAllocations(benchmark::State& state) {
    GameFixture game;
    StartLargestLevel(game);
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = tether::bench::Allocations();
        game.Step();
        perFrame = tether::bench::Allocations() - before;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);

// A whole solved play of the largest level, headless: how many times faster than real time it runs.
void BM_HeadlessSolutionPlay(benchmark::State& state) {
    for (auto _ : state) {
        GameFixture game;
        StartLargestLevel(game);
        game.PlayScript(std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/level_08.txt");
        game.Step(900);
    }
    state.counters["game_seconds"] = 17.0;
}
BENCHMARK(BM_HeadlessSolutionPlay)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();

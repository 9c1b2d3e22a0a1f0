// Whole headless frames of the game on the largest shipped level, through the engine exactly as the
// program assembles it: an idle frame, a played frame (the recorded solution's taps, turns, drops and
// confetti), a frame after the level was won, a whole solved play relative to real time, and the
// allocations of steady frames. Each benchmark fails (SkipWithError) when its play did not do what it
// claims: the solution must win the level, a steady frame must allocate nothing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/render/RenderSystem.h"
#include "platform/ui/UiFlowKit.h"
#include "scenarios/ShippedLevels.h"
#include "support/AllocationCounter.h"
#include "support/GameFixture.h"

namespace {
using tether::UiFlowKit;
using tether::testing::GameFixture;

// level_08: four pieces on a 6 x 8 board, at the index where the game scene plays it (the order of
// the levels changes as levels are added).
const int kLargestLevel = tether::testing::GameIndexOf("level_08");
constexpr int kPlayFrameLimit = 20 * 60;
const std::string kSolution = std::string(TETHER_SOURCE_DIR) + "/tests/scenarios/solutions/level_08.txt";

// The game scene at the largest level, as a player who reached it; its first frame has run, so the
// recorded solution's frames line up (they count from the world's first frame).
std::unique_ptr<GameFixture> StartLargestLevel() {
    auto game = std::make_unique<GameFixture>();
    (void)game->store().SetInt("LEVEL", kLargestLevel);
    game->Load("Main");
    game->Step();
    return game;
}

// Fails the benchmark when the game scene no longer plays the level.
bool LevelMissing(benchmark::State& state) {
    if (kLargestLevel >= 0) return false;
    state.SkipWithError("the game scene does not play level_08");
    return true;
}

bool Won(GameFixture& game) {
    return UiFlowKit::Instance() && UiFlowKit::Instance()->screen() == UiFlowKit::Screen::LevelComplete &&
           game.store().GetInt("LEVEL", -1) == kLargestLevel + 1;
}

// Plays the solution to the level-complete screen; false if it never got there.
bool PlaySolution(GameFixture& game, int* frames = nullptr) {
    if (!game.PlayScript(kSolution)) return false;
    int n = 0;
    for (; n < kPlayFrameLimit && !Won(game); ++n) game.Step();
    if (frames) *frames = n;
    return Won(game);
}

// A level at rest: built, started, settled; nothing moves until a tap.
void BM_IdleFrame(benchmark::State& state) {
    if (LevelMissing(state)) return;
    auto game = StartLargestLevel();
    game->Step(120);
    for (auto _ : state) game->Step();
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);

// The program's idle frame in a window: started from the boot scene on a fresh store (the first
// level), settled, then at rest. Every frame still runs the game and collects what would be drawn; it
// must find the picture unchanged (not drawn again) and allocate nothing. SDL's offscreen driver
// stands in for a display when none is set.
void BM_WindowedIdleFrame(benchmark::State& state) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    GameFixture game("-", TETHER_ASSETS_DIR, true);
    auto* render = game.world().GetSystem<tether::RenderSystem>();
    if (!render || render->headless()) {
        state.SkipWithError("no GL window here");
        return;
    }
    game.Load("Boot");
    game.Step(300);
    long long allocations = 0;
    bool drawn = false;
    for (auto _ : state) {
        const long long before = tether::heap::Allocations();
        game.Step();
        allocations = std::max(allocations, tether::heap::Allocations() - before);
        drawn = drawn || render->stats().drawn;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(allocations);
    if (!UiFlowKit::Instance() || UiFlowKit::Instance()->screen() != UiFlowKit::Screen::Game)
        state.SkipWithError("the game screen is not up");
    else if (drawn)
        state.SkipWithError("a still frame was drawn again");
    else if (allocations != 0)
        state.SkipWithError("a steady-state frame allocated");
}
BENCHMARK(BM_WindowedIdleFrame)->Unit(benchmark::kMicrosecond);

// The frames of a solved play, from the first frame to the level-complete screen, one per iteration;
// a new play starts (untimed) when one ends, and each must have won the level.
void BM_PlayedFrame(benchmark::State& state) {
    if (LevelMissing(state)) return;
    std::unique_ptr<GameFixture> game;
    int frame = kPlayFrameLimit;
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        if (frame >= kPlayFrameLimit || Won(*game)) {
            state.PauseTiming();
            if (game && !Won(*game)) {
                state.SkipWithError("the recorded solution did not win the level");
                break;
            }
            game.reset();
            game = StartLargestLevel();
            if (!game->PlayScript(kSolution)) {
                state.SkipWithError("the recorded solution does not load");
                break;
            }
            frame = 0;
            state.ResumeTiming();
        }
        const long long before = tether::heap::ThreadAllocations();
        game->Step();
        allocations += tether::heap::ThreadAllocations() - before;
        ++frames;
        ++frame;
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}
BENCHMARK(BM_PlayedFrame)->Unit(benchmark::kMicrosecond);

// After the win: the finished pieces have fallen and come to rest behind the level-complete screen.
void BM_FrameAfterTheWin(benchmark::State& state) {
    if (LevelMissing(state)) return;
    auto game = StartLargestLevel();
    if (!PlaySolution(*game)) {
        state.SkipWithError("the recorded solution did not win the level");
        return;
    }
    game->Step(300);
    for (auto _ : state) game->Step();
}
BENCHMARK(BM_FrameAfterTheWin)->Unit(benchmark::kMicrosecond);

// Steady frames allocate nothing, in every thread: idle, and at rest after the win.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    if (LevelMissing(state)) return;
    auto game = StartLargestLevel();
    if (state.range(0) == 1 && !PlaySolution(*game)) {
        state.SkipWithError("the recorded solution did not win the level");
        return;
    }
    game->Step(300);
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = tether::heap::Allocations();
        game->Step();
        perFrame = std::max(perFrame, tether::heap::Allocations() - before);
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady-state frame allocated");
}
BENCHMARK(BM_SteadyFrameAllocations)->Arg(0)->Arg(1)->ArgName("after_win")->Unit(benchmark::kMicrosecond);

// A whole solved play (engine construction and level load untimed): how many times faster than
// real time it runs headless.
void BM_SolvedPlay(benchmark::State& state) {
    if (LevelMissing(state)) return;
    double gameSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto game = StartLargestLevel();
        state.ResumeTiming();
        int frames = 0;
        const bool won = PlaySolution(*game, &frames);
        state.PauseTiming();
        if (!won) {
            state.SkipWithError("the recorded solution did not win the level");
            break;
        }
        gameSeconds += frames / 60.0;
        game.reset();
        state.ResumeTiming();
    }
    state.counters["game_seconds"] =
        gameSeconds / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["times_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolvedPlay)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

BENCHMARK_MAIN();

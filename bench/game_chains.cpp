// Chains in whole headless frames of the game shell: four 30-link chain visuals following lines that
// move every frame, and the frame of a break (30 links turned into loose jointed bodies) with the
// frames of physics that follow it; each with the heap allocations of its steady frames.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "support/AllocationCounter.h"
#include "game/ChainScene.h"
#include "game/chains/FakeChainManager.h"

namespace {
using namespace tether;
using namespace tether::testing::chains;
using tether::game::FakeChainManager;
using tether::testing::GameFixture;

constexpr float kSpacing = 0.32f;
// Two segments of 4.9 and 4.3: 16 + 14 = 30 links (a segment of d gives floor(d / spacing) + 1).
constexpr float kFirstLeg = 4.9f;
constexpr float kSecondLeg = 4.3f;
constexpr int kChains = 4;

std::vector<Vec3> BentLine(Vec3 base, float angle) {
    const Vec3 bend = base + Vec3(std::cos(angle), 0, std::sin(angle)) * kFirstLeg;
    const float second = angle + 1.2f;
    return {base, bend, bend + Vec3(std::cos(second), 0, std::sin(second)) * kSecondLeg};
}

Vec3 BaseOf(int i) {
    return {-3.0f + 2.0f * float(i), kLineY, -3.0f};
}

// The shell scene with four bases whose chains have all their links.
void StartChains(GameFixture& game) {
    std::vector<ChainSetup> setups;
    for (int i = 0; i < kChains; ++i) {
        ChainSetup s;
        s.name = "Base" + std::to_string(i);
        s.linkLength = kSpacing;
        s.line = BentLine(BaseOf(i), 1.0f);
        setups.push_back(s);
    }
    StartChainLevel(game, ChainLevelText(setups));
    game.Step(40);
}

// The handle swings: every point but the base moves, the link count stays.
void MoveLines(int frame) {
    for (int i = 0; i < kChains; ++i) {
        LineRenderer& line = *ChainOf("Base" + std::to_string(i))->line;
        const std::vector<Vec3> points =
            BentLine(BaseOf(i), 1.0f + 0.3f * std::sin(0.05f * float(frame + i * 7)));
        for (int k = 0; k < 3; ++k) line.SetPosition(k, points[size_t(k)]);
    }
}

size_t LinkCount() {
    size_t n = 0;
    for (int i = 0; i < kChains; ++i)
        n += ChainOf("Base" + std::to_string(i))->linksParent->transform().childCount();
    return n;
}

void BM_FourChainsFollowingMovingLines(benchmark::State& state) {
    GameFixture game;
    StartChains(game);
    if (LinkCount() != 30 * kChains) state.SkipWithError("the chains did not reach 30 links each");
    int frame = 0;
    long long allocations = 0;
    long long frames = 0;
    for (auto _ : state) {
        MoveLines(++frame);
        const long long before = tether::heap::Allocations();
        game.Step();
        allocations += tether::heap::Allocations() - before;
        ++frames;
    }
    if (LinkCount() != 30 * kChains) state.SkipWithError("the link count changed while the lines moved");
    if (allocations != 0) state.SkipWithError("a steady frame of following chains allocated");
    state.counters["links"] = double(LinkCount());
    state.counters["allocations_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
}
BENCHMARK(BM_FourChainsFollowingMovingLines)->Unit(benchmark::kMicrosecond);

// One iteration: the chain of the first base regrows to 30 links (not timed), then the break and the
// frame that follows it (timed); then its loose links fall for the rest of their second (not timed,
// but their frames are timed and counted separately).
void BM_BreakFrame(benchmark::State& state) {
    GameFixture game;
    StartChains(game);
    FakeChainManager& chain = *ChainOf("Base0");
    const std::vector<Vec3> line = BentLine(BaseOf(0), 1.0f);
    long long looseFrames = 0, looseAllocations = 0, looseSteadyAllocations = 0, cleanUpAllocations = 0;
    double looseSeconds = 0, worstLooseFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        chain.line->SetPositions(line);
        game.Step(35);
        if (chain.linksParent->transform().childCount() != 30)
            state.SkipWithError("the chain did not regrow");
        state.ResumeTiming();

        chain.Break(Vec2(line[1].x, line[1].z));
        game.Step();

        state.PauseTiming();
        // The loose links' remaining frames (the 60th frame after the break destroys them); the first
        // few settle the pair caches of the new bodies.
        for (int f = 1; f < 59; ++f) {
            const long long before = tether::heap::Allocations();
            const auto t0 = std::chrono::steady_clock::now();
            game.Step();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const long long made = tether::heap::Allocations() - before;
            looseSeconds += s;
            worstLooseFrame = std::max(worstLooseFrame, s);
            looseAllocations += made;
            if (f >= 10) looseSteadyAllocations += made;
            ++looseFrames;
        }
        const long long beforeCleanUp = tether::heap::Allocations();
        game.Step();
        cleanUpAllocations = tether::heap::Allocations() - beforeCleanUp;
        if (chain.transform().Find(FakeChainManager::kBrokenLinksName))
            state.SkipWithError("the loose links outlived their second");
        state.ResumeTiming();
    }
    state.counters["loose_frame_us"] = 1e6 * looseSeconds / double(std::max(looseFrames, 1LL));
    state.counters["worst_loose_frame_us"] = 1e6 * worstLooseFrame;
    state.counters["loose_allocations_per_frame"] =
        double(looseAllocations) / double(std::max(looseFrames, 1LL));
    if (looseSteadyAllocations != 0) state.SkipWithError("a steady frame of loose links allocated");
    state.counters["loose_allocations_frames_10_to_58"] =
        double(looseSteadyAllocations) / double(state.iterations());
    state.counters["clean_up_frame_allocations"] = double(cleanUpAllocations);
}
BENCHMARK(BM_BreakFrame)->Unit(benchmark::kMicrosecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();

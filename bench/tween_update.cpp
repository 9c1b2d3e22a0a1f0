// 10,000 running tweens updated per frame: time of the tween update, of a whole frame, and the heap
// allocations of steady-state frames (counted with a replaced global operator new), also while
// tweens keep completing and being replaced from their own completion callbacks.
#include <benchmark/benchmark.h>

#include <vector>

#include "support/AllocationCounter.h"
#include "platform/core/World.h"
#include "platform/tween/TweenSystem.h"

namespace {
using namespace tether;

constexpr int kTweens = 10000;
constexpr float kFrame = 1.0f / 60.0f;

// A mix of what the game runs: moves, local turns, scale pulses, single-axis moves and two-part
// sequences, all endless so that the count stays at 10,000.
void StartTweens(World& world, TweenSystem& tweens, int count) {
    tweens.Reserve(count + count / 4);
    for (int i = 0; i < count; ++i) {
        GameObject* o = world.CreateObject("T");
        Transform& t = o->transform();
        TweenSettings s(0.5f + 0.001f * (i % 500));
        s.cycles = -1;
        s.cycleMode = CycleMode::BackAndForth;
        switch (i % 5) {
            case 0:
                tweens.LocalMove(t, {1, 2, 3}, s);
                break;
            case 1:
                tweens.LocalRotateBy(t, {0, 0, 90}, s).SetCycles(-1, CycleMode::Incremental);
                break;
            case 2:
                s.ease = Ease::OutElastic;
                tweens.Scale(t, {2, 2, 2}, s);
                break;
            case 3:
                tweens.MoveAxis(t, Axis::Y, 3.0f, s);
                break;
            case 4: {
                // Counted as one tween: a sequence of two parts.
                Sequence seq = tweens.NewSequence();
                seq.Append(tweens.MoveAxis(t, Axis::X, 2.0f, {0.3f, Ease::InQuad}));
                seq.Append(tweens.MoveAxis(t, Axis::X, 0.0f, {0.3f, Ease::OutQuad}));
                seq.SetCycles(-1);
                break;
            }
        }
    }
}

void BM_TweenUpdate10k(benchmark::State& state) {
    World world;
    TweenSystem& tweens = TweenSystem::Of(world);
    StartTweens(world, tweens, kTweens);
    tweens.Update(kFrame, kFrame);
    for (auto _ : state) tweens.Update(kFrame, kFrame);
    state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenUpdate10k)->Unit(benchmark::kMicrosecond);

void BM_WorldFrameWith10kTweens(benchmark::State& state) {
    World world;
    TweenSystem& tweens = TweenSystem::Of(world);
    StartTweens(world, tweens, kTweens);
    world.Step(kFrame);
    for (auto _ : state) world.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_WorldFrameWith10kTweens)->Unit(benchmark::kMicrosecond);

void BM_SteadyTweenFrameAllocations(benchmark::State& state) {
    World world;
    TweenSystem& tweens = TweenSystem::Of(world);
    StartTweens(world, tweens, kTweens);
    for (int i = 0; i < 120; ++i) world.Step(kFrame);  // past every first cycle
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = heap::Allocations();
        world.Step(kFrame);
        perFrame = heap::Allocations() - before;
        if (perFrame != 0) break;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady-state frame with 10,000 tweens allocated");
}
BENCHMARK(BM_SteadyTweenFrameAllocations)->Unit(benchmark::kMicrosecond);

// Short tweens that replace themselves from their OnComplete: the pool recycles their slots.
struct Relay {
    TweenSystem* tweens;
    Transform* t;
    int n = 0;
    void Next() {
        const float x = (++n % 2) ? 1.0f : 0.0f;
        tweens->LocalMove(*t, {x, 0, 0}, {0.1f + 0.0001f * (n % 7), Ease::InOutSine}).OnComplete([this] {
            Next();
        });
    }
};

void BM_TweenChurnAllocations(benchmark::State& state) {
    World world;
    TweenSystem& tweens = TweenSystem::Of(world);
    std::vector<Relay> relays(kTweens);
    tweens.Reserve(2 * kTweens);
    for (int i = 0; i < kTweens; ++i) {
        relays[i] = {&tweens, &world.CreateObject("R")->transform()};
        relays[i].Next();
    }
    for (int i = 0; i < 120; ++i) world.Step(kFrame);
    long long total = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const long long before = heap::Allocations();
        world.Step(kFrame);
        total += heap::Allocations() - before;
        ++frames;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(total) / static_cast<double>(frames);
    state.counters["restarts"] = static_cast<double>(relays[0].n);
    if (total != 0) state.SkipWithError("replacing completed tweens allocated");
}
BENCHMARK(BM_TweenChurnAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

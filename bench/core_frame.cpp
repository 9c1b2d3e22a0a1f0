// One frame of 10,000 components with every-frame calls, and the allocation count of a steady frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "support/AllocationCounter.h"
#include "platform/core/World.h"

namespace {
using namespace tether;

// Times World::Step over 10,000 objects that each carry a component with a per-frame update, and
// reports an error if the last measured frame allocated on the heap. BuildScene fills a fresh
// world and runs its first step, so start-up work stays outside the timed loops. The final
// benchmark checks the counter behind the allocation result by making a known number of
// allocations through different paths.
class Spinner : public Component {
public:
    static constexpr const char* kTypeName = "Spinner";
    float angle = 0;

protected:
    void OnUpdate() override {
        // With a deltaTime of 1/60 this adds 1.5 per frame, so each update writes a changed
        // rotation.
        angle += 90.0f * world().time().deltaTime;
        transform().SetLocalRotation(EulerToQuat({0, angle, 0}));
    }
};

void BuildScene(World& world, int count) {
    for (int i = 0; i < count; ++i) world.CreateObject("S")->AddComponent<Spinner>();
    world.Step(1.0 / 60.0);  // every component started
}

void BM_FrameOf10kComponents(benchmark::State& state) {
    World world;
    BuildScene(world, 10000);
    for (auto _ : state) world.Step(1.0 / 60.0);
    // One item is one component, so the reported rate reads as components per second.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameOf10kComponents)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameAllocations(benchmark::State& state) {
    World world;
    BuildScene(world, 10000);
    // A second untimed step, so growth on early frames stays out of the count.
    world.Step(1.0 / 60.0);
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = heap::Allocations();
        world.Step(1.0 / 60.0);
        perFrame = heap::Allocations() - before;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady-state frame allocated");
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);
// The counter itself: each allocation path must show. A benchmark of zero allocations means nothing if
// a path goes uncounted.
struct alignas(64) Aligned {
    char bytes[64];
};
void BM_AllocationCounterSeesEveryPath(benchmark::State& state) {
    long long seen = 0;
    for (auto _ : state) {
        const long long before = heap::Allocations();
        void* p = std::malloc(24);
        // Keeps the compiler from removing the unused malloc and free pair, which would lower the
        // count.
        benchmark::DoNotOptimize(p);
        std::free(p);
        p = std::calloc(3, 8);
        benchmark::DoNotOptimize(p);
        std::free(p);
        p = std::realloc(nullptr, 24);
        benchmark::DoNotOptimize(p);
        std::free(p);
        p = std::aligned_alloc(64, 64);
        benchmark::DoNotOptimize(p);
        std::free(p);
        char* text = strdup("tether");
        benchmark::DoNotOptimize(text);
        std::free(text);
        // The 64-byte alignment exceeds the usual default of operator new, so this takes the
        // aligned overload.
        auto* a = new Aligned;
        benchmark::DoNotOptimize(a);
        delete a;
        // 64 characters outgrow the string's inline buffer, forcing a second allocation.
        auto* s = new std::string(64, 'x');
        benchmark::DoNotOptimize(s);
        delete s;  // two: the string object and its characters
        seen = heap::Allocations() - before;
    }
    state.counters["allocations_seen"] = double(seen);
    // Six single allocations, malloc through the aligned new, plus two for the string make 8.
    if (seen != 8) state.SkipWithError("the allocation counter misses a path (8 allocations made)");
}
BENCHMARK(BM_AllocationCounterSeesEveryPath);
}  // namespace

BENCHMARK_MAIN();

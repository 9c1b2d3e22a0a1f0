// One frame of 10,000 components with every-frame calls, and the allocation count of a steady frame.
#include <benchmark/benchmark.h>

#include "AllocationCounter.h"
#include "platform/core/World.h"

namespace {
using namespace tether;

class Spinner : public Component {
public:
    static constexpr const char* kTypeName = "Spinner";
    float angle = 0;

protected:
    void OnUpdate() override {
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
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_FrameOf10kComponents)->Unit(benchmark::kMicrosecond);

void BM_SteadyFrameAllocations(benchmark::State& state) {
    World world;
    BuildScene(world, 10000);
    world.Step(1.0 / 60.0);
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        world.Step(1.0 / 60.0);
        perFrame = bench::Allocations() - before;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady-state frame allocated");
}
BENCHMARK(BM_SteadyFrameAllocations)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();

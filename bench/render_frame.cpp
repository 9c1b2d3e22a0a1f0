// The render module's frame: a board-sized scene of meshes, lines and particle bursts, headless and
// drawn through GL (SDL's offscreen driver where there is no display), and the allocation count of a
// steady frame of each.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "AllocationCounter.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderSystem.h"

namespace {
using namespace tether;

// 400 chain links sharing one mesh, each with its own tinted material; 8 lines of 12 points rewritten
// every frame; 4 bursts replayed; a few faded objects; overlay quads submitted every frame.
class Scene {
public:
    explicit Scene(std::unique_ptr<Window> window) {
        rs = world.AddSystem(window ? std::make_unique<RenderSystem>(std::move(window))
                                    : std::make_unique<RenderSystem>());
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 18, -8});
        cam->transform().SetRotation(EulerToQuat({65, 0, 0}));
        cam->AddComponent<Camera>();
        auto chain = rs->materials().Add(Material("Chain", Color(0.8f, 0.8f, 0.8f, 1)));
        for (int i = 0; i < 400; ++i) {
            auto* r = world.CreateObject("Link")->AddComponent<MeshRenderer>();
            r->shape.kind = MeshKind::ChainLink;
            r->transform().SetPosition({float(i % 20) * 0.5f - 5, 0.1f, float(i / 20) * 0.5f - 5});
            r->SetSharedMaterial(chain);
            r->material().SetColor(Color(float(i % 7) / 7, 0.5f, 0.5f, i % 10 == 0 ? 0.5f : 1.0f));
        }
        for (int i = 0; i < 8; ++i) {
            auto* line = world.CreateObject("Line")->AddComponent<LineRenderer>();
            line->SetSharedMaterial(chain);
            lines.push_back(line);
        }
        for (int i = 0; i < 4; ++i) {
            auto* p = world.CreateObject("Burst")->AddComponent<ParticleEffect>();
            p->count = 30;
            bursts.push_back(p);
        }
        points.resize(12);
        for (int f = 0; f < 120; ++f) Frame();  // every buffer at its steady size
    }

    void Frame() {
        ++frame;
        for (size_t i = 0; i < lines.size(); ++i) {
            for (size_t k = 0; k < points.size(); ++k) {
                points[k] = Vec3(float(k) - 6, 0, float(i) + 0.3f * float((frame + k) % 5));
            }
            lines[i]->SetPositions(points);
        }
        if (frame % 30 == 0) {
            for (ParticleEffect* p : bursts) p->Play();
        }
        rs->SubmitOverlayRect({40, 1800}, {400, 1880}, Color(0, 0, 0, 0.5f));
        rs->SubmitOverlayRect({680, 1800}, {1040, 1880}, Color(1, 1, 1, 0.8f));
        world.Step(1.0 / 60.0);
    }

    World world;
    RenderSystem* rs = nullptr;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleEffect*> bursts;
    std::vector<Vec3> points;
    long frame = 0;
};

std::unique_ptr<Window> OpenWindow() {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    WindowSettings s;
    s.hidden = true;
    return Window::Open(s);
}

void RunFrames(benchmark::State& state, Scene& scene) {
    for (auto _ : state) scene.Frame();
}

void CountSteadyAllocations(benchmark::State& state, Scene& scene) {
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        scene.Frame();
        perFrame = bench::Allocations() - before;
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady-state frame allocated");
}

void BM_RenderFrameHeadless(benchmark::State& state) {
    Scene scene(nullptr);
    RunFrames(state, scene);
}
BENCHMARK(BM_RenderFrameHeadless)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameHeadlessAllocations(benchmark::State& state) {
    Scene scene(nullptr);
    CountSteadyAllocations(state, scene);
}
BENCHMARK(BM_RenderFrameHeadlessAllocations)->Unit(benchmark::kMicrosecond);

void BM_RenderFrameDrawn(benchmark::State& state) {
    auto window = OpenWindow();
    if (!window) {
        state.SkipWithError("no GL window here");
        return;
    }
    Scene scene(std::move(window));
    RunFrames(state, scene);
    state.counters["draw_calls"] = scene.rs->stats().drawCalls;
}
BENCHMARK(BM_RenderFrameDrawn)->Unit(benchmark::kMillisecond);

void BM_RenderFrameDrawnAllocations(benchmark::State& state) {
    auto window = OpenWindow();
    if (!window) {
        state.SkipWithError("no GL window here");
        return;
    }
    Scene scene(std::move(window));
    CountSteadyAllocations(state, scene);
}
BENCHMARK(BM_RenderFrameDrawnAllocations)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();

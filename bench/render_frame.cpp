// The render module's frame drawn through GL (SDL's offscreen driver where there is no display): a
// board-sized scene of meshes, lines and particle bursts that changes every frame (collected, sorted,
// drawn into the window), the same scene standing still (collected and found unchanged: not drawn
// again), and the allocations of a steady frame of each. Headless, the render module collects and
// draws nothing, so there is no headless render frame to time: the game benchmark's frames cover it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "support/AllocationCounter.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderSystem.h"

namespace {
using namespace tether;

// 400 chain links sharing one mesh, each with its own tinted material; 8 lines of 12 points rewritten
// every frame; 4 bursts replayed; a few faded objects; overlay quads submitted every frame. A still
// scene stops rewriting lines and replaying bursts after its warm-up; its overlay quads stay.
class Scene {
  public:
    Scene(std::unique_ptr<Window> window, bool keepMoving) {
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
        moving = keepMoving;
        for (int f = 0; f < 180; ++f) Frame();  // a still scene's last bursts fade out
    }

    void Frame() {
        if (moving) Move();
        rs->SubmitOverlayRect({40, 1800}, {400, 1880}, Color(0, 0, 0, 0.5f));
        rs->SubmitOverlayRect({680, 1800}, {1040, 1880}, Color(1, 1, 1, 0.8f));
        world.Step(1.0 / 60.0);
    }

    void Move() {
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
    }

    World world;
    RenderSystem* rs = nullptr;
    std::vector<LineRenderer*> lines;
    std::vector<ParticleEffect*> bursts;
    std::vector<Vec3> points;
    long frame = 0;
    bool moving = true;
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

// The frame loop's own allocations (operator new) must be none. The GL driver allocates inside the GL
// calls of a drawn frame (on this thread and its rasteriser threads): counted beside them, not failed.
void CountSteadyAllocations(benchmark::State& state, Scene& scene) {
    long long perFrame = 0, thisThread = 0, allThreads = 0;
    for (auto _ : state) {
        const long long before = heap::NewAllocations();
        const long long beforeThread = heap::ThreadAllocations();
        const long long beforeAll = heap::Allocations();
        scene.Frame();
        perFrame = std::max(perFrame, heap::NewAllocations() - before);
        thisThread = std::max(thisThread, heap::ThreadAllocations() - beforeThread);
        allThreads = std::max(allThreads, heap::Allocations() - beforeAll);
    }
    state.counters["allocations_per_frame"] = static_cast<double>(perFrame);
    state.counters["with_driver_this_thread"] = static_cast<double>(thisThread);
    state.counters["with_driver_all_threads"] = static_cast<double>(allThreads);
    if (perFrame != 0) state.SkipWithError("a steady-state frame allocated");
}

template <bool kMoving, bool kCountAllocations>
void BM_RenderFrame(benchmark::State& state) {
    auto window = OpenWindow();
    if (!window) {
        state.SkipWithError("no GL window here");
        return;
    }
    Scene scene(std::move(window), kMoving);
    if (scene.rs->headless()) {
        state.SkipWithError("GL could not be set up here");
        return;
    }
    if (kCountAllocations) {
        CountSteadyAllocations(state, scene);
    } else {
        RunFrames(state, scene);
    }
    if (scene.rs->stats().drawn != kMoving)
        state.SkipWithError(kMoving ? "a changing frame was not drawn" : "a still frame was drawn again");
    state.counters["draw_calls"] = scene.rs->stats().drawCalls;
}
BENCHMARK_TEMPLATE(BM_RenderFrame, true, false)->Name("BM_RenderFrameDrawn")->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RenderFrame, true, true)
    ->Name("BM_RenderFrameDrawnAllocations")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_RenderFrame, false, false)->Name("BM_RenderFrameStill")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_RenderFrame, false, true)
    ->Name("BM_RenderFrameStillAllocations")
    ->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();

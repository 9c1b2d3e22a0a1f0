// One line update (ColorBase::UpdateLine) of a wrapped line on a busy line level: 4 bases, 12
// obstacles, 24 pillars, detectionSteps 100 (tests/game/levels/line_busy_level.json). Beside it, the
// same line casts (100 sweep probes and the unwrap test) made directly on the Bullet world with no
// game code, the same casts through the engine's line cast, and the heap allocations of one steady
// update.
//
// The raw casts are plain btCollisionWorld::rayTest calls with Bullet's closest-hit callback, whose
// only filter is a sorted list of the Bullet objects the cast's layer mask lets through (made before
// the timing): the same objects reach Bullet's narrow phase as through the engine.
//
// The handle goes back and forth between two points 0.05 apart beyond the wrapped block: every probe
// misses, the bend stays, no pillar changes, so every update is a steady one.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/objects/Raycaster.h"
#include "game/puzzle/ColorBase.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "support/AllocationCounter.h"
#include "support/GameFixture.h"

namespace {
using namespace tether;
using tether::game::ColorBase;
using tether::testing::GameFixture;

std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct BusyLevel {
    GameFixture game;
    ColorBase* red = nullptr;
    Vec3 a{-2, 0.5f, 1}, b{-2.05f, 0.5f, 1};
    // The casts of the update to `a` (from `b`) and of the update to `b` (from `a`).
    std::vector<std::pair<btVector3, btVector3>> castsToA, castsToB;
    bool ok = false;

    BusyLevel() {
        std::string scene = Read(std::string(TETHER_ASSETS_DIR) + "/scenes/Main.json");
        const size_t open = scene.find('[', scene.find("\"levelTemplates\""));
        const size_t close = scene.find(']', open);
        scene = scene.substr(0, open) + "[\"levels/line_busy.json\"]" + scene.substr(close + 1);
        game.AddFile("levels/line_busy.json",
                     Read(std::string(TETHER_SOURCE_DIR) + "/tests/game/levels/line_busy_level.json"));
        game.AddFile("scenes/LineBusy.json", scene);
        game.Load("LineBusy");
        game.Step(3);
        GameObject* base = game.world().Find("LevelManager/Level/Red/Base");
        red = base ? base->GetComponent<ColorBase>() : nullptr;
        if (!red) return;
        // Wrap the block, then settle on the two points so that every list has grown to its size.
        red->UpdateLine(Vec3(-7, 0.5f, 1));
        red->UpdateLine(a);
        for (int i = 0; i < 10; ++i) {
            red->UpdateLine(b);
            red->UpdateLine(a);
        }
        ok = red->GetLinePoints().size() == 3;
        castsToA = Casts(b, a);
        castsToB = Casts(a, b);
    }

    // The casts one update makes: the probes along the handle's path from the anchor, then the
    // unwrap test from the point before the bend. Refills `out`.
    void Casts(const Vec3& from, const Vec3& to, std::vector<std::pair<btVector3, btVector3>>& out) const {
        const std::vector<Vec3>& p = red->GetLinePoints();
        const Vec3 anchor = p[p.size() - 2], before = p[p.size() - 3];
        const Vec3 d = to - from;
        const float length = glm::length(d);
        const Vec3 u = length > 0.00001f ? d / length : Vec3(0.0f);
        const float step = length / float(red->detectionSteps - 1);
        out.clear();
        for (int i = 0; i < red->detectionSteps; ++i) {
            const float along = float(i) * step;
            const Vec3 probe = from + Vec3(u.x * along, 0, u.z * along);
            out.emplace_back(btVector3(anchor.x, anchor.y, anchor.z), btVector3(probe.x, probe.y, probe.z));
        }
        out.emplace_back(btVector3(before.x, before.y, before.z), btVector3(to.x, to.y, to.z));
    }
    std::vector<std::pair<btVector3, btVector3>> Casts(const Vec3& from, const Vec3& to) const {
        std::vector<std::pair<btVector3, btVector3>> out;
        Casts(from, to, out);
        return out;
    }
};

// The same casts through the engine's line cast with the base's layer mask.
int EngineCasts(PhysicsSystem& physics, LayerMask mask,
                const std::vector<std::pair<btVector3, btVector3>>& casts) {
    int hits = 0;
    for (const auto& [from, to] : casts)
        hits += physics.Linecast(Vec3(from.x(), from.y(), from.z()), Vec3(to.x(), to.y(), to.z()), mask);
    return hits;
}

// The Bullet objects that a cast on `mask` can report, sorted: a collider's own object on the mask
// (not a trigger unless casts hit triggers), a body's object with a solid collider on the mask.
std::vector<const btCollisionObject*> Accepted(PhysicsSystem& physics, LayerMask mask) {
    std::vector<const btCollisionObject*> out;
    const btCollisionObjectArray& objects = physics.bulletWorld().getCollisionObjectArray();
    const bool triggers = physics.settings().queriesHitTriggers;
    for (int i = 0; i < objects.size(); ++i) {
        const detail::BulletTag* tag = detail::TagOf(objects[i]);
        if (!tag) continue;
        bool accept = false;
        if (tag->collider)
            accept = mask.Contains(tag->collider->layer()) && (triggers || !tag->collider->trigger);
        else
            for (const detail::ColliderState* c : tag->body->solids)
                accept = accept || mask.Contains(c->layer());
        if (accept) out.push_back(objects[i]);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Bullet's closest-hit callback, passing over every object not in `accepted`.
struct AcceptedCallback : btCollisionWorld::ClosestRayResultCallback {
    AcceptedCallback(const btVector3& from, const btVector3& to,
                     const std::vector<const btCollisionObject*>& accepted)
        : ClosestRayResultCallback(from, to), accepted_(accepted) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return std::binary_search(accepted_.begin(), accepted_.end(),
                                  static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    const std::vector<const btCollisionObject*>& accepted_;
};

int RawCasts(btCollisionWorld& world, const std::vector<std::pair<btVector3, btVector3>>& casts,
             const std::vector<const btCollisionObject*>& accepted) {
    int hits = 0;
    for (const auto& [from, to] : casts) {
        AcceptedCallback cb(from, to, accepted);
        world.rayTest(from, to, cb);
        hits += cb.hasHit();
    }
    return hits;
}

void BM_UpdateLineBesideRawCasts(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    BusyLevel level;
    if (!level.ok) {
        state.SkipWithError("the busy level did not load with Red's line wrapped");
        return;
    }
    PhysicsSystem& physics = *level.game.world().GetSystem<PhysicsSystem>();
    btCollisionWorld& bullet = physics.bulletWorld();
    const std::vector<const btCollisionObject*> accepted = Accepted(physics, level.red->obstaclesLayer);
    constexpr int kBatch = 32;  // updates per batch, half to each point
    double oursNs = 0, rawNs = 0, engineNs = 0;
    long long allocations = 0, updates = 0, rawHits = 0;
    for (auto _ : state) {
        const long long before = tether::heap::Allocations();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch / 2; ++i) {
            level.red->UpdateLine(level.b);
            level.red->UpdateLine(level.a);
        }
        const auto t1 = Clock::now();
        allocations += tether::heap::Allocations() - before;
        for (int i = 0; i < kBatch / 2; ++i) {
            rawHits += RawCasts(bullet, level.castsToB, accepted);
            rawHits += RawCasts(bullet, level.castsToA, accepted);
        }
        const auto t2 = Clock::now();
        for (int i = 0; i < kBatch / 2; ++i) {
            rawHits += EngineCasts(physics, level.red->obstaclesLayer, level.castsToB);
            rawHits += EngineCasts(physics, level.red->obstaclesLayer, level.castsToA);
        }
        const auto t3 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        rawNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        engineNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
        updates += kBatch;
    }
    benchmark::DoNotOptimize(rawHits);
    state.counters["update_us"] = oursNs / double(updates) / 1000.0;
    state.counters["raw_casts_us"] = rawNs / double(updates) / 1000.0;
    // The part of the update that is the engine's casts rather than game logic.
    state.counters["engine_casts_us"] = engineNs / double(updates) / 1000.0;
    state.counters["ratio"] = rawNs > 0 ? oursNs / rawNs : 0;
    state.counters["casts_per_update"] = double(level.castsToA.size());
    state.counters["allocations_per_update"] = double(allocations) / double(updates);
    if (level.red->GetLinePoints().size() != 3) state.SkipWithError("the line lost its bend");
    if (rawHits != 0) state.SkipWithError("a raw cast hit something: the updates were not steady");
    if (allocations != 0) state.SkipWithError("a steady line update allocated");
}
BENCHMARK(BM_UpdateLineBesideRawCasts)->Unit(benchmark::kMicrosecond);

// A whole headless frame of the game scene while a finger drags Red's wrapped handle back and forth
// by 0.05 on the busy level: the drag input's plane ray, the handle, the line update, crossings and
// pillar passes, physics, tweens and the rest of the frame. Beside it, the raw casts that frame made:
// the drag input's ray on the plane layer from the pointer, and the line update's casts, rebuilt after
// the frame from where the handle was and is (the handle moves by its body's velocity, so not exactly
// between the two points); and the heap allocations of one steady frame.
void BM_DragFrame(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    BusyLevel level;
    if (!level.ok) {
        state.SkipWithError("the busy level did not load with Red's line wrapped");
        return;
    }
    GameFixture& game = level.game;
    PhysicsSystem& physics = *game.world().GetSystem<PhysicsSystem>();
    // The drag plane under the board, on the layer the drag input casts against.
    GameObject* plane = game.world().CreateObject("DragPlane");
    plane->SetLayer(physics.NameToLayer("Plane"));
    plane->transform().SetPosition(Vec3(0, -0.05f, 0));
    plane->AddComponent<BoxCollider>()->size = Vec3(80, 0.1f, 80);
    btCollisionWorld& bullet = physics.bulletWorld();
    game::Handle& handle = *level.red->handle.Get();
    // Pick the handle where the wrap left it, then drag between the two points until settled.
    handle.transform().SetPosition(level.a);
    game.Step();
    game.input().QueueEvent(InputEvent::Down(0, game.GroundToScreen(level.a.x, level.a.z)));
    game.Step();
    const Vec2 screenA = game.GroundToScreen(level.a.x, level.a.z),
               screenB = game.GroundToScreen(level.b.x, level.b.z);
    bool toB = true;
    auto frame = [&] {
        game.input().QueueEvent(InputEvent::Move(0, toB ? screenB : screenA));
        toB = !toB;
        game.Step();
    };
    for (int i = 0; i < 120; ++i) frame();
    game::Raycaster* drag = game::Raycaster::Instance.Get();
    if (!drag || drag->currentHandle.Get() != &handle) {
        state.SkipWithError("the drag input does not hold Red's handle");
        return;
    }
    const Camera* camera = Camera::Main(game.world());
    if (!camera) {
        state.SkipWithError("no main camera");
        return;
    }
    const size_t bends = level.red->GetLinePoints().size();
    const std::vector<const btCollisionObject*> lineAccepted = Accepted(physics, level.red->obstaclesLayer);
    const std::vector<const btCollisionObject*> planeAccepted = Accepted(physics, drag->planeLayer);
    std::vector<std::pair<btVector3, btVector3>> lineCasts, planeCast(1);
    lineCasts.reserve(size_t(level.red->detectionSteps) + 1);
    double frameNs = 0, rawNs = 0;
    long long allocations = 0, frames = 0, rawHits = 0, planeMisses = 0;
    for (auto _ : state) {
        const Vec3 from = level.red->previousHandlePosition;
        const long long before = tether::heap::Allocations();
        const auto t0 = Clock::now();
        frame();
        const auto t1 = Clock::now();
        allocations += tether::heap::Allocations() - before;
        level.Casts(from, level.red->previousHandlePosition, lineCasts);
        const Ray ray = camera->ScreenPointToRay(game.input().PointerPosition());
        const Vec3 rayEnd = ray.origin + ray.direction * game::Raycaster::kRayLength;
        planeCast[0] = {btVector3(ray.origin.x, ray.origin.y, ray.origin.z),
                        btVector3(rayEnd.x, rayEnd.y, rayEnd.z)};
        const auto t2 = Clock::now();
        planeMisses += 1 - RawCasts(bullet, planeCast, planeAccepted);
        rawHits += RawCasts(bullet, lineCasts, lineAccepted);
        const auto t3 = Clock::now();
        frameNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        rawNs += std::chrono::duration<double, std::nano>(t3 - t2).count();
        ++frames;
    }
    benchmark::DoNotOptimize(rawHits);
    state.counters["frame_us"] = frameNs / double(frames) / 1000.0;
    state.counters["raw_casts_us"] = rawNs / double(frames) / 1000.0;
    state.counters["ratio"] = rawNs > 0 ? frameNs / rawNs : 0;
    state.counters["casts_per_frame"] = double(lineCasts.size() + 1);
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    state.counters["line_points"] = double(level.red->GetLinePoints().size());
    state.counters["raw_hits_per_frame"] = double(rawHits) / double(frames);
    if (level.red->GetLinePoints().size() != bends)
        state.SkipWithError("the line changed its bends while dragged");
    if (rawHits != 0) state.SkipWithError("a raw line cast hit something: the frames were not steady");
    if (planeMisses != 0) state.SkipWithError("a raw plane ray missed the drag plane");
    if (allocations != 0) state.SkipWithError("a steady drag frame allocated");
}
BENCHMARK(BM_DragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

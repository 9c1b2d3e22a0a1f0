// One line update (ColorBase::UpdateLine) of a wrapped line on a busy line level: 4 bases, 12
// obstacles, 24 pillars, detectionSteps 100 (tests/game/levels/line_busy_level.json). Beside it, the
// same line casts (100 sweep probes and the unwrap test) made directly on the Bullet world with no
// game code, the same casts through the engine's line cast, and the heap allocations of one steady
// update.
//
// The handle goes back and forth between two points 0.05 apart beyond the wrapped block: every probe
// misses, the bend stays, no pillar changes, so every update is a steady one.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "AllocationCounter.h"
#include "game/puzzle/ColorBase.h"
#include "platform/physics/PhysicsSystem.h"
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
    // unwrap test from the point before the bend.
    std::vector<std::pair<btVector3, btVector3>> Casts(const Vec3& from, const Vec3& to) const {
        const std::vector<Vec3>& p = red->GetLinePoints();
        const Vec3 anchor = p[p.size() - 2], before = p[p.size() - 3];
        const Vec3 d = to - from;
        const float length = glm::length(d);
        const Vec3 u = d / length;
        const float step = length / float(red->detectionSteps - 1);
        std::vector<std::pair<btVector3, btVector3>> out;
        for (int i = 0; i < red->detectionSteps; ++i) {
            const float along = float(i) * step;
            const Vec3 probe = from + Vec3(u.x * along, 0, u.z * along);
            out.emplace_back(btVector3(anchor.x, anchor.y, anchor.z), btVector3(probe.x, probe.y, probe.z));
        }
        out.emplace_back(btVector3(before.x, before.y, before.z), btVector3(to.x, to.y, to.z));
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

int RawCasts(btCollisionWorld& world, const std::vector<std::pair<btVector3, btVector3>>& casts) {
    int hits = 0;
    for (const auto& [from, to] : casts) {
        btCollisionWorld::ClosestRayResultCallback cb(from, to);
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
    constexpr int kBatch = 32;  // updates per batch, half to each point
    double oursNs = 0, rawNs = 0, engineNs = 0;
    long long allocations = 0, updates = 0, rawHits = 0;
    for (auto _ : state) {
        const long long before = bench::Allocations();
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch / 2; ++i) {
            level.red->UpdateLine(level.b);
            level.red->UpdateLine(level.a);
        }
        const auto t1 = Clock::now();
        allocations += bench::Allocations() - before;
        for (int i = 0; i < kBatch / 2; ++i) {
            rawHits += RawCasts(bullet, level.castsToB);
            rawHits += RawCasts(bullet, level.castsToA);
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

}  // namespace

BENCHMARK_MAIN();

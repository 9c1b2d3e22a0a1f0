// Ray and sphere casts through the physics system against about 50 boxes, beside plain Bullet casts
// on the same Bullet world in the same run, and the allocation count of a steady physics frame.
//
// BM_CastOverhead times both kinds of cast over the same batch of rays and reports nanoseconds per
// cast for each and their ratio (ours / plain Bullet); the target is a ratio below 1.3.
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <vector>

#include "support/AllocationCounter.h"
#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace {
using namespace tether;

struct Scene {
    World world;
    PhysicsSystem& physics = PhysicsSystem::Install(world);
    std::vector<Vec3> origins;
    std::vector<Vec3> ends;

    Scene() {
        // A 7 x 7 board of boxes, a few of them on another layer and two trigger volumes, plus a
        // kinematic two-cell piece: what a level looks like from the camera.
        for (int i = 0; i < 49; ++i) {
            GameObject* o = world.CreateObject("Box" + std::to_string(i));
            o->transform().SetPosition({float(i % 7) * 1.5f - 4.5f, 0, float(i / 7) * 1.5f - 4.5f});
            o->AddComponent<BoxCollider>()->size = {1, 0.5f, 1};
            if (i % 5 == 0) o->SetLayer(3);
        }
        for (int i = 0; i < 2; ++i) {
            GameObject* t = world.CreateObject("Volume" + std::to_string(i));
            t->transform().SetPosition({float(i) * 6 - 3, -1, 0});
            auto* box = t->AddComponent<BoxCollider>();
            box->size = {3, 1, 3};
            box->isTrigger = true;
        }
        GameObject* piece = world.CreateObject("Piece");
        piece->transform().SetPosition({0, 0.5f, 0});
        piece->AddComponent<Rigidbody>()->isKinematic = true;
        for (int c = 0; c < 2; ++c) {
            GameObject* cell = world.CreateObject("Cell", &piece->transform());
            cell->transform().SetLocalPosition({float(c), 0, 0});
            cell->AddComponent<BoxCollider>()->size = {0.9f, 0.2f, 0.9f};
        }
        world.Step(1.0 / 60.0);
        world.Step(1.0 / 60.0);
        // Rays from a camera above the board toward points spread over it (most hit, some miss).
        const Vec3 camera(0, 20, -8);
        for (int i = 0; i < 256; ++i) {
            const Vec3 target(float(i % 16) * 0.75f - 6, 0, float(i / 16) * 0.75f - 6);
            origins.push_back(camera);
            ends.push_back(camera + glm::normalize(target - camera) * 40.0f);
        }
    }
};

Scene& TheScene() {
    static Scene scene;
    return scene;
}

constexpr float kLength = 40.0f;
constexpr float kRadius = 0.5f;

bool OurRay(Scene& s, size_t i) {
    RaycastHit hit;
    return s.physics.Raycast(s.origins[i], s.ends[i] - s.origins[i], kLength, PhysicsSettings::kDefaultRaycastLayers, &hit);
}

bool BulletRay(Scene& s, size_t i) {
    const btVector3 from(s.origins[i].x, s.origins[i].y, s.origins[i].z), to(s.ends[i].x, s.ends[i].y, s.ends[i].z);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    s.physics.bulletWorld().rayTest(from, to, cb);
    return cb.hasHit();
}

bool OurSphere(Scene& s, size_t i) {
    RaycastHit hit;
    return s.physics.SphereCast(s.origins[i], kRadius, s.ends[i] - s.origins[i], kLength,
                                PhysicsSettings::kDefaultRaycastLayers, &hit);
}

bool BulletSphere(Scene& s, size_t i) {
    btSphereShape sphere(kRadius);
    const btVector3 from(s.origins[i].x, s.origins[i].y, s.origins[i].z), to(s.ends[i].x, s.ends[i].y, s.ends[i].z);
    btCollisionWorld::ClosestConvexResultCallback cb(from, to);
    s.physics.bulletWorld().convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                            btTransform(btQuaternion::getIdentity(), to), cb, 0);
    return cb.hasHit();
}

template <bool (*Cast)(Scene&, size_t)>
void BM_Cast(benchmark::State& state) {
    Scene& s = TheScene();
    size_t i = 0, hits = 0;
    for (auto _ : state) {
        hits += Cast(s, i);
        i = (i + 1) % s.origins.size();
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_TEMPLATE(BM_Cast, OurRay)->Name("BM_OurRaycast");
BENCHMARK_TEMPLATE(BM_Cast, BulletRay)->Name("BM_BulletRaycast");
BENCHMARK_TEMPLATE(BM_Cast, OurSphere)->Name("BM_OurSphereCast");
BENCHMARK_TEMPLATE(BM_Cast, BulletSphere)->Name("BM_BulletSphereCast");

// Both casts over the same rays, interleaved batch by batch so that both see the same machine state.
template <bool (*Ours)(Scene&, size_t), bool (*Plain)(Scene&, size_t)>
void BM_CastOverhead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Scene& s = TheScene();
    const size_t n = s.origins.size();
    double oursNs = 0, plainNs = 0;
    size_t casts = 0, hits = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < n; ++i) hits += Ours(s, i);
        auto t1 = Clock::now();
        for (size_t i = 0; i < n; ++i) hits += Plain(s, i);
        auto t2 = Clock::now();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        plainNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        casts += n;
    }
    benchmark::DoNotOptimize(hits);
    state.counters["ours_ns"] = oursNs / double(casts);
    state.counters["bullet_ns"] = plainNs / double(casts);
    state.counters["ratio"] = plainNs > 0 ? oursNs / plainNs : 0;
}
BENCHMARK_TEMPLATE(BM_CastOverhead, OurRay, BulletRay)->Name("BM_RaycastOverhead")->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_CastOverhead, OurSphere, BulletSphere)
    ->Name("BM_SphereCastOverhead")
    ->Unit(benchmark::kMicrosecond);

// A frame of the same scene with the piece turning on the board: sync, step, contact scan.
void BM_SteadyPhysicsFrame(benchmark::State& state) {
    World world;
    PhysicsSystem::Install(world);
    for (int i = 0; i < 49; ++i) {
        GameObject* o = world.CreateObject("Box");
        o->transform().SetPosition({float(i % 7) * 1.5f - 4.5f, 0, float(i / 7) * 1.5f - 4.5f});
        o->AddComponent<BoxCollider>()->size = {1, 0.5f, 1};
    }
    GameObject* holder = world.CreateObject("Holder");
    GameObject* piece = world.CreateObject("Piece", &holder->transform());
    piece->transform().SetLocalPosition({0.75f, 0.4f, 0});
    piece->AddComponent<Rigidbody>()->isKinematic = true;
    piece->AddComponent<BoxCollider>()->size = {1.4f, 0.2f, 0.4f};
    for (int i = 0; i < 5; ++i) {
        GameObject* crate = world.CreateObject("Crate");
        crate->transform().SetPosition({float(i) - 2, 1.5f, 2});
        crate->AddComponent<BoxCollider>();
        crate->AddComponent<Rigidbody>();
    }
    float angle = 0;
    auto frame = [&] {
        angle += 1.0f;
        holder->transform().SetLocalRotation(EulerToQuat({0, angle, 0}));
        world.Step(1.0 / 60.0);
    };
    for (int i = 0; i < 120; ++i) frame();  // crates come to rest; every list has grown to size
    long long perFrame = 0;
    for (auto _ : state) {
        const long long before = heap::Allocations();
        frame();
        perFrame = heap::Allocations() - before;
    }
    // Every allocation of the step counts, Bullet's included (they go through the physics module's
    // free lists, which a steady step only reuses).
    state.counters["allocations_per_frame"] = double(perFrame);
    if (perFrame != 0) state.SkipWithError("a steady physics frame allocated");
}
BENCHMARK(BM_SteadyPhysicsFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

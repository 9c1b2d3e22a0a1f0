// A physical chain in whole headless frames of the game shell, on a fixture of its own: twelve rigid
// links hinged end to end (on the debris layer, as the game lays them) lying on a board of 5 x 14
// cells, grown by their chain manager from one link, the newest held by an anchor that follows a
// target. MovingChainFrame: the target circles and the chain is dragged after it; RestingChainFrame:
// the chain lies where it came to rest, and must be asleep (a chain that trembles for ever costs
// every frame what a moving one does).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "game/ChainScene.h"
#include "game/chains/ChainManager.h"
#include "platform/physics/Rigidbody.h"
#include "support/AllocationCounter.h"

namespace {
using namespace tether;
using namespace tether::testing::chains;
using tether::game::ChainManager;
using tether::testing::GameFixture;

constexpr int kLinks = 12;
constexpr float kLinkY = 0.3f;  // above the board even for a link on its edge
constexpr const char* kLinkTemplate = "levels/bench_physical_link.json";

// One link: the chain link's box, mass and drags, hinged to the link before it (the manager sets
// which).
constexpr const char* kLinkText = R"({"name": "Link", "layer": "Debris",
 "components": [{"type": "BoxCollider", "size": [0.54, 0.94, 0.14]},
                {"type": "Rigidbody", "mass": 0.2, "drag": 0.5, "angularDrag": 0.5},
                {"type": "HingeJoint", "autoConfigureConnectedAnchor": false, "anchor": [0, -0.4, 0],
                 "connectedAnchor": [0, 0.4, 0], "axis": [1, 0, 0]}]})";

// The first link lies flat along +z, held at its end by the anchor; the chain grows along +z as the
// target is drawn out ahead of its newest link.
std::string LevelText() {
    std::string cells;
    for (int x = -2; x <= 2; ++x)
        for (int z = -1; z <= 12; ++z)
            cells += std::string(cells.empty() ? "" : ", ") + R"({"name": "Cell", "position": [)" +
                     Num(float(x)) + ", -0.15, " + Num(float(z)) +
                     R"(], "components": [{"type": "BoxCollider", "size": [1, 0.3, 1]}]})";
    const std::string target = "[0, " + Num(kLinkY) + ", 0.4]";
    return ChainLevelText({}, R"({"name": "Board", "children": [)" + cells + R"(]},
 {"name": "Target", "position": )" +
                                  target + R"(},
 {"name": "Anchor", "position": )" +
                                  target + R"(,
  "components": [{"type": "Rigidbody", "isKinematic": true},
                 {"type": "HingeJoint", "autoConfigureConnectedAnchor": false, "anchor": [0, 0, 0],
                  "connectedAnchor": [0, 0.4, 0], "axis": [1, 0, 0], "connectedBody": "Level/Physical/Links/Link0:Rigidbody"},
                 {"type": "ChainHandle", "target": "Level/Target"}]},
 {"name": "Physical",
  "components": [{"type": "ChainManager", "baseHinge": "Level/Anchor:HingeJoint", "line": "Level/Physical/Line:LineRenderer",
                  "linksParent": "Level/Physical/Links", "linkTemplate": ")" +
                                  kLinkTemplate + R"(", "linkLength": 1.2}],
  "children": [
   {"name": "Line", "components": [{"type": "LineRenderer", "positions": )" +
                                  PointsText({{0, kLineY, 0}, {0, kLineY, 0.4f}}) +
                                  R"(}]},
   {"name": "Links", "children": [{"name": "Link0", "layer": "Debris", "position": [0, )" +
                                  Num(kLinkY) +
                                  R"(, 0], "rotation": [90, 0, 0],
     "components": [{"type": "BoxCollider", "size": [0.54, 0.94, 0.14]},
                    {"type": "Rigidbody", "mass": 0.2, "drag": 0.5, "angularDrag": 0.5}]}]}
  ]})");
}

struct Chain {
    ChainManager* manager = nullptr;
    GameObject* target = nullptr;
    Vec3 home{0.0f};

    int Links() const { return int(manager->linksParent->transform().childCount()); }
    int Awake() const {
        int n = 0;
        const Transform& links = manager->linksParent->transform();
        for (size_t i = 0; i < links.childCount(); ++i) {
            const Rigidbody* rb = links.GetChild(i)->gameObject().GetComponent<Rigidbody>();
            n += rb && !rb->IsSleeping() ? 1 : 0;
        }
        return n;
    }
};

// The level, its chain grown to its twelve links; false (with the reason) when it did not grow.
bool StartChain(GameFixture& game, Chain& chain, benchmark::State& state) {
    game.AddFile(kLinkTemplate, kLinkText);
    StartChainLevel(game, LevelText());
    GameObject* physical = LevelObject("Physical");
    chain.manager = physical ? physical->GetComponent<ChainManager>() : nullptr;
    chain.target = LevelObject("Target");
    if (!chain.manager || !chain.target) {
        state.SkipWithError("the chain level did not load");
        return false;
    }
    // Drawn out as a handle is dragged, 3.6 a second: the line runs from the first link to the target,
    // and the manager keeps 1.25 links of 0.8 per unit of it, so the chain lies straight behind it.
    LineRenderer& line = *chain.manager->line;
    const float end = 0.8f * float(kLinks) - 0.4f;
    for (float z = 0.4f; z < end + 0.06f; z += 0.06f) {
        const float at = std::min(z, end);
        chain.target->transform().SetPosition({0.0f, kLinkY, at});
        line.SetPosition(1, {0.0f, kLineY, at + 0.41f});
        game.Step();
    }
    game.Step(5);
    chain.home = chain.target->transform().position();
    if (chain.Links() != kLinks) {
        state.SkipWithError("the chain did not grow to its links");
        return false;
    }
    return true;
}

// The target circles its place, a turn every 4 s, 1.5 from it: every link is dragged along.
void MoveTarget(Chain& chain, int frame) {
    const float a = 2.0f * 3.14159265f * float(frame) / 240.0f;
    chain.target->transform().SetPosition(chain.home +
                                          Vec3(1.5f * std::sin(a), 0.0f, 1.5f * (std::cos(a) - 1.0f)));
}

void BM_MovingChainFrame(benchmark::State& state) {
    GameFixture game;
    Chain chain;
    if (!StartChain(game, chain, state)) return;
    int frame = 0;
    for (; frame < 240 * 6; ++frame) {  // six turns: every link moving, every cell it passes met once
        MoveTarget(chain, frame);
        game.Step();
    }
    long long allocations = 0, frames = 0, awake = 0;
    for (auto _ : state) {
        MoveTarget(chain, ++frame);
        const long long before = tether::heap::Allocations();
        game.Step();
        allocations += tether::heap::Allocations() - before;
        awake += chain.Awake();
        ++frames;
    }
    if (chain.Links() != kLinks) state.SkipWithError("the link count changed while the chain was dragged");
    if (awake < frames * kLinks) state.SkipWithError("a link of the dragged chain slept");
    // Not a steady state: the chain never passes the same way twice, and Bullet's caches still grow
    // now and then (a single allocation some thousand frames apart); the count is reported.
    state.counters["allocations"] = double(allocations);
    state.counters["links"] = double(chain.Links());
    state.counters["awake_links"] = double(awake) / double(std::max(frames, 1LL));
    state.counters["allocations_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
}
BENCHMARK(BM_MovingChainFrame)->Unit(benchmark::kMicrosecond);

void BM_RestingChainFrame(benchmark::State& state) {
    GameFixture game;
    Chain chain;
    if (!StartChain(game, chain, state)) return;
    // Laid out straight, the links settle on the board within seconds and then only tremble.
    int settle = 0;
    while (chain.Awake() > 0 && settle < 60 * 15) {
        game.Step();
        ++settle;
    }
    if (chain.Awake() > 0) {
        state.SkipWithError("the chain did not come to rest within 15 s");
        return;
    }
    long long allocations = 0, frames = 0;
    for (auto _ : state) {
        const long long before = tether::heap::Allocations();
        game.Step();
        allocations += tether::heap::Allocations() - before;
        ++frames;
    }
    if (chain.Awake() > 0) state.SkipWithError("the resting chain woke up by itself");
    if (allocations != 0) state.SkipWithError("a frame of a resting chain allocated");
    state.counters["links"] = double(chain.Links());
    state.counters["seconds_to_rest"] = double(settle) / 60.0;
    state.counters["allocations_per_frame"] = double(allocations) / double(std::max(frames, 1LL));
}
BENCHMARK(BM_RestingChainFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

// The chain visual, played headless with real physics in the game shell: where links go along a line
// and how they stand, one link more or less per frame as the line changes, tinting, the break into
// two loose strands that fade and go after 1 s, the point-less break, the base it belongs to, and a
// scene reload while loose links are alive.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "ChainScene.h"
#include "game/chains/FakeChainManager.h"
#include "game/puzzle/ColorBase.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenSystem.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::chains;
using tether::testing::GameFixture;

namespace {

constexpr float kEps = 1e-4f;
constexpr float kSpacing = 0.32f;  // the shipped link template's spacing: its hinges pin links this far apart

void ExpectNear(const Vec3& actual, const Vec3& expected, float eps, const std::string& what) {
    EXPECT_LT(glm::distance(actual, expected), eps)
        << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected (" << expected.x
        << ", " << expected.y << ", " << expected.z << ")";
}

std::vector<GameObject*> Links(FakeChainManager& chain) {
    return Children(*chain.linksParent);
}

std::vector<Vec3> PositionsOf(const std::vector<GameObject*>& links) {
    std::vector<Vec3> out;
    for (GameObject* l : links) out.push_back(l->transform().position());
    return out;
}

Color ColorOf(GameObject& link) {
    return link.GetComponent<Renderer>()->sharedMaterial()->color();
}

class ChainVisualTest : public ::testing::Test {
  protected:
    // Bases whose chains follow their lines, settled (every link laid) unless told otherwise.
    void StartAll(const std::vector<ChainSetup>& chains, bool settle = true) {
        StartChainLevel(game, ChainLevelText(chains));
        if (!settle) return;
        for (const ChainSetup& c : chains) {
            FakeChainManager* chain = ChainOf(c.name);
            ASSERT_NE(chain, nullptr) << c.name;
            Settle(*chain);
        }
    }
    FakeChainManager& Start(const std::vector<Vec3>& line, float linkLength = 1.0f, bool settle = true) {
        ChainSetup c;
        c.line = line;
        c.linkLength = linkLength;
        StartAll({c}, settle);
        return *ChainOf();
    }
    // Steps until the link count has stopped changing.
    void Settle(FakeChainManager& chain, int limit = 200) {
        size_t last = SIZE_MAX;
        for (int i = 0; i < limit; ++i) {
            game.Step();
            const size_t now = chain.linksParent->transform().childCount();
            if (now == last) return;
            last = now;
        }
        ADD_FAILURE() << "the chain never settled";
    }
    static void SetLine(FakeChainManager& chain, const std::vector<Vec3>& points) {
        chain.line->SetPositions(points);
    }

    GameFixture game;
};

// ---- placement ----

struct PlacementCase {
    const char* name;
    float linkLength;
    std::vector<Vec3> line;
    std::vector<Vec3> positions;   // expected link positions, base first
    std::vector<Vec3> directions;  // the segment each lies on
};

Vec3 P(float x, float z) {
    return {x, kLineY, z};
}

// Every segment starts its own run of links at its first point, one link every linkLength; the last
// point gets one only on a whole multiple. Each link's long axis (y) follows its segment; odd links
// stand on edge (x axis up), even ones lie flat (a quarter turn about the segment: z axis down), so
// that neighbours cross like the links of a real chain.
TEST_F(ChainVisualTest, LinksFollowEachSegmentAndAlternateAQuarterTurn) {
    const Vec3 x(1, 0, 0), z(0, 0, 1), none(0.0f);
    const float d = 1.0f / std::sqrt(2.0f);
    const Vec3 diag(d, 0, d);
    const PlacementCase cases[] = {
        {"2.5 along x: links at 0, 1 and 2",
         1,
         {P(0, 0), P(2.5f, 0)},
         {P(0, 0), P(1, 0), P(2, 0)},
         {x, x, x}},
        {"3 along z: the end gets a link",
         1,
         {P(0, 0), P(0, 3)},
         {P(0, 0), P(0, 1), P(0, 2), P(0, 3)},
         {z, z, z, z}},
        {"bent: each segment starts its own run",
         1,
         {P(0, 0), P(2.5f, 0), P(2.5f, 1.5f)},
         {P(0, 0), P(1, 0), P(2, 0), P(2.5f, 0), P(2.5f, 1)},
         {x, x, x, z, z}},
        {"a short segment gives one link", 1, {P(0, 0), P(0.3f, 0)}, {P(0, 0)}, {x}},
        {"diagonal, spacing 0.32",
         kSpacing,
         {P(0, 0), P(1, 1)},
         {P(0, 0), P(0.32f * d, 0.32f * d), P(0.64f * d, 0.64f * d), P(0.96f * d, 0.96f * d),
          P(1.28f * d, 1.28f * d)},
         {diag, diag, diag, diag, diag}},
        {"a zero-length segment: one link, turned by the fixed offset alone",
         1,
         {P(0, 0), P(0.5f, 0), P(0.5f, 0)},
         {P(0, 0), P(0.5f, 0)},
         {x, none}},
    };
    std::vector<ChainSetup> setups;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ChainSetup s;
        s.name = "Base" + std::to_string(i);
        s.linkLength = cases[i].linkLength;
        s.line = cases[i].line;
        setups.push_back(s);
    }
    StartAll(setups);
    const Quat offsetAlone = EulerToQuat({0, 90, 90});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const PlacementCase& c = cases[i];
        SCOPED_TRACE(c.name);
        FakeChainManager& chain = *ChainOf(setups[i].name);
        const std::vector<GameObject*> links = Links(chain);
        ASSERT_EQ(links.size(), c.positions.size());
        for (size_t k = 0; k < links.size(); ++k) {
            SCOPED_TRACE("link " + std::to_string(k));
            const Transform& t = links[k]->transform();
            ExpectNear(t.position(), c.positions[k], kEps, "position");
            if (c.directions[k] == none) {
                EXPECT_GT(std::fabs(glm::dot(t.rotation(), offsetAlone)), 1 - 1e-5f);
                continue;
            }
            ExpectNear(t.up(), c.directions[k], kEps, "long axis");
            if (k % 2 == 1)
                ExpectNear(t.right(), Vec3(0, 1, 0), kEps, "odd link stands on edge");
            else
                ExpectNear(t.forward(), Vec3(0, -1, 0), kEps, "even link lies flat");
        }
    }
}

// ---- link count ----

// A move that makes the line much longer: the chain gains exactly one link per frame until it has
// caught up, and in each of those frames every link it has is laid on the new line.
TEST_F(ChainVisualTest, LineGrownBySeveralLinksGetsOneLinkPerFrame) {
    FakeChainManager& chain = Start(StraightLine(2.5f));
    ASSERT_EQ(Links(chain).size(), 3u);
    // Three segments: 3 + 6 + 4 links, 10 more than now.
    SetLine(chain, {P(0, 0), P(2.5f, 0), P(2.5f, 5.5f), P(-1, 5.5f)});
    std::vector<Vec3> expected;
    for (int k = 0; k < 3; ++k) expected.push_back(P(float(k), 0));
    for (int k = 0; k < 6; ++k) expected.push_back(P(2.5f, float(k)));
    for (int k = 0; k < 4; ++k) expected.push_back(P(2.5f - float(k), 5.5f));
    for (size_t frame = 1; frame <= 10; ++frame) {
        game.Step();
        const std::vector<GameObject*> links = Links(chain);
        ASSERT_EQ(links.size(), 3 + frame);
        for (size_t k = 0; k < links.size(); ++k)
            ExpectNear(links[k]->transform().position(), expected[k], kEps, "link " + std::to_string(k));
    }
    game.Step(3);
    EXPECT_EQ(Links(chain).size(), 13u);
}

// A snap that shortens the line: one link per frame goes, always the one at the handle end, and the
// links left are not moved until the count matches; then they are laid on the new line. The last
// link is never removed, and a line of fewer than two points leaves the links as they are.
TEST_F(ChainVisualTest, LineShortenedBySnapLosesOneLinkPerFrameFromTheHandleEnd) {
    FakeChainManager& chain = Start({P(0, 0), P(0, 6)});
    std::vector<GameObject*> before = Links(chain);
    ASSERT_EQ(before.size(), 7u);
    const std::vector<Vec3> placed = PositionsOf(before);

    SetLine(chain, {P(1, 0), P(3.5f, 0)});  // 3 links, elsewhere
    for (size_t frame = 1; frame <= 4; ++frame) {
        const Ref<GameObject> last(before.back());
        game.Step();
        EXPECT_FALSE(last) << "frame " << frame << ": the handle-end link is gone";
        before.pop_back();
        const std::vector<GameObject*> links = Links(chain);
        ASSERT_EQ(links, before);
        for (size_t k = 0; k < links.size(); ++k)
            ExpectNear(links[k]->transform().position(), placed[k], kEps,
                       "unmoved link " + std::to_string(k));
    }
    game.Step();
    ExpectNear(Links(chain)[1]->transform().position(), P(2, 0), kEps, "laid on the new line");

    SetLine(chain, {P(1, 0)});
    game.Step(3);
    ASSERT_EQ(Links(chain).size(), 3u);
    ExpectNear(Links(chain)[2]->transform().position(), P(3, 0), kEps, "kept where it was");

    SetLine(chain, {P(0, 0), P(0.3f, 0)});  // one position: down to one link, which stays
    game.Step(10);
    ASSERT_EQ(Links(chain).size(), 1u);
    ExpectNear(Links(chain)[0]->transform().position(), P(0, 0), kEps, "the only link");
}

// ---- colour and set-up ----

// Configure tints every link there is at once and every later link when it comes, each on a
// material of its own; the chain visual's own renderer gets the chain material and is hidden.
TEST_F(ChainVisualTest, ConfigureTintsEveryLinkOnItsOwnMaterial) {
    ChainSetup c;
    c.line = StraightLine(2.0f);
    c.ownRenderer = true;
    StartAll({c});
    FakeChainManager& chain = *ChainOf();
    auto* own = chain.gameObject().GetComponent<MeshRenderer>();
    EXPECT_FALSE(own->enabled());
    EXPECT_TRUE(own->hasOwnMaterial());
    EXPECT_EQ(own->sharedMaterial()->name(), "Chain");

    const Color blue(0.2f, 0.4f, 0.9f, 1);
    chain.Configure(blue, 12);
    EXPECT_EQ(chain.GetMaxChainLength(), 12.0f);
    EXPECT_TRUE(ColorsEqual(chain.GetColor(), blue));
    for (GameObject* l : Links(chain)) EXPECT_TRUE(ColorsEqual(ColorOf(*l), blue));
    SetLine(chain, StraightLine(4.0f));
    Settle(chain);
    const std::vector<GameObject*> links = Links(chain);
    ASSERT_EQ(links.size(), 5u);
    const Material* shared = game.world().GetSystem<RenderSystem>()->materials().Find("Chain").get();
    for (size_t i = 0; i < links.size(); ++i) {
        const Renderer& r = *links[i]->GetComponent<Renderer>();
        EXPECT_TRUE(ColorsEqual(r.sharedMaterial()->color(), blue)) << i;
        EXPECT_NE(r.sharedMaterial(), shared) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(r.sharedMaterial(), links[j]->GetComponent<Renderer>()->sharedMaterial());
    }
    EXPECT_FALSE(ColorsEqual(shared->color(), blue));
}

// ---- breaking ----

GameObject* BrokenLinksOf(FakeChainManager& chain) {
    Transform* t = chain.transform().Find(FakeChainManager::kBrokenLinksName);
    return t ? &t->gameObject() : nullptr;
}

// A 10-link chain broken nearest link 4: links 0-3 hang from link 0, which stays put, and link 3 is
// flung; links 5-9 fall free and link 9 is flung; link 4 vanishes within the frame and takes no
// part in physics; the rest fade out and everything is gone 1 s after the break.
TEST_F(ChainVisualTest, BreakInTheMiddleLeavesTwoStrandsThatVanishAfterOneSecond) {
    FakeChainManager& chain = Start(StraightLine(2.9f), kSpacing);
    chain.Configure(Color(0.1f, 0.7f, 0.3f, 1), 10);
    const std::vector<GameObject*> links = Links(chain);
    ASSERT_EQ(links.size(), 10u);
    std::vector<Ref<GameObject>> refs(links.begin(), links.end());
    const std::vector<Vec3> placed = PositionsOf(links);

    chain.Break(Vec2(4 * kSpacing + 0.05f, 0.1f));

    GameObject* broken = BrokenLinksOf(chain);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(Children(*broken), links) << "every link, in order, under the broken-links object";
    EXPECT_EQ(chain.linksParent->transform().childCount(), 0u);
    EXPECT_EQ(chain.line->positionCount(), 0);
    // Loose links get a box that wraps the link's mesh, not the unit box.
    Vec3 lo, hi;
    ASSERT_TRUE(game.world().GetSystem<RenderSystem>()->MeshBounds(*links[0], lo, hi));
    for (size_t i = 0; i < links.size(); ++i) {
        SCOPED_TRACE("link " + std::to_string(i));
        auto* body = links[i]->GetComponent<Rigidbody>();
        auto* hinge = links[i]->GetComponent<HingeJoint>();
        if (i == 4) {
            EXPECT_EQ(body, nullptr);
            EXPECT_EQ(links[i]->GetComponent<Collider>(), nullptr);
            continue;
        }
        ASSERT_NE(body, nullptr);
        auto* box = links[i]->GetComponent<BoxCollider>();
        ASSERT_NE(box, nullptr);
        ExpectNear(box->size, hi - lo, kEps, "box size");
        EXPECT_EQ(body->isKinematic, i == 0);
        const bool pinned = i != 0 && i != 5;
        ASSERT_EQ(hinge != nullptr, pinned);
        if (pinned) {
            EXPECT_EQ(hinge->connectedBody.Get(), links[i - 1]->GetComponent<Rigidbody>());
            EXPECT_FALSE(hinge->autoConfigureConnectedAnchor);
            EXPECT_EQ(hinge->connectedAnchor, Vec3(0, 0.4f, 0));
            EXPECT_EQ(hinge->anchor, Vec3(0, -0.4f, 0));
            EXPECT_EQ(hinge->axis, Vec3(0.5f));
        }
        const bool flung = i == 3 || i == 9;
        EXPECT_NEAR(glm::length(body->velocity), flung ? 100.0f : 0.0f, 1e-3f);
    }

    game.Step();
    EXPECT_EQ(ColorOf(*links[4]).a, 0.0f) << "the break link is gone within the frame";
    for (size_t i : {0u, 3u, 5u, 9u}) {
        const Color c = ColorOf(*links[i]);
        EXPECT_GT(c.a, 0.9f) << i;
        EXPECT_LT(c.a, 1.0f) << i;
        EXPECT_NEAR(c.g, 0.7f, 1e-5f) << "link 0's colour on the broken-chain material";
    }
    for (size_t i = 1; i < links.size(); ++i)
        if (i != 4 && i != 5) {
            EXPECT_TRUE(links[i]->GetComponent<HingeJoint>()->isActive()) << i;
        }

    game.Step(29);
    ExpectNear(links[0]->transform().position(), placed[0], kEps, "the link next to the base stays");
    ExpectNear(links[4]->transform().position(), placed[4], kEps, "the break link stays while it vanishes");
    EXPECT_LT(links[6]->transform().position().y, placed[6].y - 0.5f) << "the handle side falls";
    EXPECT_NEAR(ColorOf(*links[5]).a, 1 - EvaluateEase(kDefaultEase, 0.5f), 0.02f)
        << "half way, default ease";

    game.Step(29);  // 59 frames after the break
    ASSERT_TRUE(refs[9]);
    EXPECT_LT(ColorOf(*links[9]).a, 0.05f);
    game.Step();
    for (const Ref<GameObject>& r : refs) EXPECT_FALSE(r);
    EXPECT_EQ(BrokenLinksOf(chain), nullptr);

    // The base then re-initialises its line and the chain grows back from the base.
    SetLine(chain, StraightLine(1.0f));
    game.Step();
    EXPECT_EQ(Links(chain).size(), 1u);
    Settle(chain);
    EXPECT_EQ(Links(chain).size(), 4u);
    EXPECT_TRUE(ColorsEqual(ColorOf(*Links(chain)[3]), chain.GetColor()));
}

struct BreakCase {
    const char* name;
    float length;   // of the straight line; spacing 0.32
    Vec2 point;     // the break point on the ground
    int breakLink;  // -1: none
};

// Where a break lands: at either end one strand is empty; a one-link chain just vanishes; a point
// midway between two links breaks the one nearer the base; and with no link near enough (or none at
// all) nothing comes loose, but the links still fade and go and the line is emptied.
TEST_F(ChainVisualTest, BreakAtTheEndsTiesAndNowhere) {
    const BreakCase cases[] = {
        {"nearest link 0: every other link falls freely", 2.9f, {-0.2f, 0}, 0},
        {"nearest the last link: the handle side is empty", 2.9f, {3.5f, 0}, 9},
        {"one-link chain", 0.1f, {0, 0}, 0},
        {"midway between links 2 and 3: the one nearer the base", 2.9f, {2.5f * kSpacing, 0}, 2},
        {"no link within 1000 units", 2.9f, {1000, 500}, -1},
        {"no links at all", -1.0f, {0, 0}, -1},
    };
    std::vector<ChainSetup> setups;
    for (size_t i = 0; i < std::size(cases); ++i) {
        ChainSetup s;
        s.name = "Base" + std::to_string(i);
        s.linkLength = kSpacing;
        s.line = cases[i].length < 0 ? std::vector<Vec3>{} : StraightLine(cases[i].length);
        setups.push_back(s);
    }
    StartAll(setups);
    for (size_t n = 0; n < std::size(cases); ++n) {
        const BreakCase& c = cases[n];
        SCOPED_TRACE(c.name);
        FakeChainManager& chain = *ChainOf(setups[n].name);
        const std::vector<GameObject*> links = Links(chain);
        chain.Break(c.point);
        ASSERT_EQ(Children(*BrokenLinksOf(chain)), links);
        const int count = int(links.size());
        for (int i = 0; i < count; ++i) {
            SCOPED_TRACE("link " + std::to_string(i));
            auto* body = links[size_t(i)]->GetComponent<Rigidbody>();
            if (c.breakLink < 0 || i == c.breakLink) {
                EXPECT_EQ(body, nullptr);
                continue;
            }
            ASSERT_NE(body, nullptr);
            EXPECT_EQ(body->isKinematic, i == 0);
            const bool firstOfStrand = i == 0 || i == c.breakLink + 1;
            EXPECT_EQ(links[size_t(i)]->GetComponent<HingeJoint>() == nullptr, firstOfStrand);
            const bool lastOfStrand = i == c.breakLink - 1 || i == count - 1;
            EXPECT_NEAR(glm::length(body->velocity), lastOfStrand ? 100.0f : 0.0f, 1e-3f);
        }
    }
    game.Step();
    for (size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE(cases[n].name);
        const std::vector<GameObject*> loose = Children(*BrokenLinksOf(*ChainOf(setups[n].name)));
        for (int i = 0; i < int(loose.size()); ++i)
            EXPECT_EQ(ColorOf(*loose[size_t(i)]).a == 0.0f, i == cases[n].breakLink) << "link " << i;
        EXPECT_EQ(ChainOf(setups[n].name)->line->positionCount(), 0);
    }
    game.Step(59);
    for (size_t n = 0; n < std::size(cases); ++n)
        EXPECT_EQ(BrokenLinksOf(*ChainOf(setups[n].name)), nullptr) << cases[n].name;
}

// Calls Break on its chain in its frame call, once (as a colour base does when another line crosses
// it), after the chain visual's own frame call.
class BreakLater : public Component {
  public:
    static constexpr const char* kTypeName = "BreakLater";
    Ref<FakeChainManager> chain;
    Vec2 point{0, 0};

  protected:
    void OnUpdate() override {
        if (FakeChainManager* c = chain.Get()) c->Break(point);
        chain.Reset();
    }
};

// A break in the frame in which the chain has just let its handle-end link go: that link takes no
// part (it is gone at the end of the frame), and the break falls on the nearest link that stays.
TEST_F(ChainVisualTest, BreakInTheFrameOfARemovalLeavesTheRemovedLinkOut) {
    FakeChainManager& chain = Start(StraightLine(4 * kSpacing + 0.1f), kSpacing);
    const std::vector<GameObject*> links = Links(chain);
    ASSERT_EQ(links.size(), 5u);
    SetLine(chain, StraightLine(3 * kSpacing + 0.1f));
    auto* breaker = game.world().CreateObject("Breaker")->AddComponent<BreakLater>();
    breaker->chain = &chain;
    const Vec3 last = links[4]->transform().position();
    breaker->point = Vec2(last.x, last.z);
    const Ref<GameObject> removed(links[4]);
    game.Step();
    EXPECT_FALSE(removed);
    GameObject* broken = BrokenLinksOf(chain);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(Children(*broken), std::vector<GameObject*>(links.begin(), links.begin() + 4));
    EXPECT_EQ(links[3]->GetComponent<Rigidbody>(), nullptr) << "the nearest staying link breaks";
    EXPECT_NE(links[2]->GetComponent<Rigidbody>(), nullptr);
}

// The point-less break: every link comes loose with a hull built from its own mesh (headless, from
// the mesh's points) and shrinks away over 2 s; the line is left alone, and so is the emptied
// broken-links object.
TEST_F(ChainVisualTest, OldBreakShrinksEveryLinkAwayAndKeepsTheLine) {
    FakeChainManager& chain = Start(StraightLine(1.0f), kSpacing);
    const std::vector<GameObject*> links = Links(chain);
    ASSERT_EQ(links.size(), 4u);
    std::vector<Ref<GameObject>> refs(links.begin(), links.end());
    chain.OldBreak();
    GameObject* broken = BrokenLinksOf(chain);
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(Children(*broken), links);
    EXPECT_EQ(chain.line->positionCount(), 2);
    Mesh linkMesh;
    BuildMesh(links[0]->GetComponent<MeshRenderer>()->shape, linkMesh);
    for (GameObject* l : links) {
        ASSERT_NE(l->GetComponent<Rigidbody>(), nullptr);
        auto* hull = l->GetComponent<MeshCollider>();
        ASSERT_NE(hull, nullptr);
        EXPECT_EQ(hull->points.size(), linkMesh.vertices().size());
        EXPECT_TRUE(hull->isInWorld());
    }
    game.Step(60);
    EXPECT_NEAR(links[0]->transform().localScale().x, 0.4f * (1 - EvaluateEase(kDefaultEase, 0.5f)), 0.01f)
        << "half way from 0.4 to 0, default ease";
    game.Step(60);
    for (const Ref<GameObject>& r : refs) EXPECT_FALSE(r);
    ASSERT_NE(BrokenLinksOf(chain), nullptr);
    EXPECT_EQ(BrokenLinksOf(chain)->transform().childCount(), 0u);
}

// A retry while loose links are alive: the level goes with its chain visual, the broken-links
// object and its links; the clean-up call and the fades end quietly, and the new level's chain is
// built afresh.
TEST_F(ChainVisualTest, SceneReloadDuringABreakLeavesNothingBehind) {
    FakeChainManager& chain = Start(StraightLine(2.9f), kSpacing);
    TweenSystem& tweens = TweenSystem::Of(game.world());
    const size_t tweensBefore = tweens.ActiveCount();
    const std::vector<GameObject*> links = Links(chain);
    std::vector<Ref<GameObject>> refs(links.begin(), links.end());
    const Ref<FakeChainManager> chainRef(&chain);
    chain.Break(Vec2(1.0f, 0));
    const Ref<GameObject> broken(BrokenLinksOf(chain));
    game.Step(20);
    ASSERT_TRUE(broken);
    EXPECT_GT(tweens.ActiveCount(), tweensBefore);

    tether::testing::shell::Controller().Retry();
    game.Step(2);
    EXPECT_FALSE(broken);
    EXPECT_FALSE(chainRef);
    for (const Ref<GameObject>& r : refs) EXPECT_FALSE(r);
    game.Step(60);  // past the 1 s of the old break
    EXPECT_EQ(tweens.ActiveCount(), tweensBefore);
    FakeChainManager* fresh = ChainOf();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Links(*fresh).size(), 10u);
    EXPECT_EQ(BrokenLinksOf(*fresh), nullptr);
}

// ---- the base it belongs to, and bad data ----

// Colour bases with no level data (each logs its missing fields and stays inert; only its place
// matters here), and a type derived from the colour base.
using StandInColorBase = ColorBase;
class DerivedColorBase : public ColorBase {
  public:
    static constexpr const char* kTypeName = "ValveBase";
    using Base = ColorBase;
};

struct BaseCase {
    const char* name;
    // Builds the objects under `parent` (the chain visual is added as its last child afterwards) and
    // returns the object whose position GetBasePosition must give; null: the chain's own.
    std::function<GameObject*(World&, GameObject& parent)> build;
};

// The chain visual's base: the first colour base on its parent or below it, the parent first, then
// depth-first in child order, inactive objects skipped, derived types counted.
TEST_F(ChainVisualTest, BasePositionIsTheFirstColourBaseOnTheParentOrBelow) {
    auto at = [](World& w, const char* name, Transform* parent, Vec3 p) {
        GameObject* o = w.CreateObject(name, parent);
        o->transform().SetPosition(p);
        return o;
    };
    const BaseCase cases[] = {
        {"on the parent itself",
         [&](World& w, GameObject& parent) {
             at(w, "Below", &parent.transform(), {5, 0, 5})->AddComponent<StandInColorBase>();
             parent.AddComponent<StandInColorBase>();
             return &parent;
         }},
        {"depth first: a grandchild before the next child",
         [&](World& w, GameObject& parent) {
             GameObject* a = at(w, "A", &parent.transform(), {1, 0, 0});
             GameObject* deep = at(w, "Deep", &a->transform(), {2, 0, 3});
             deep->AddComponent<StandInColorBase>();
             at(w, "B", &parent.transform(), {4, 0, 4})->AddComponent<StandInColorBase>();
             return deep;
         }},
        {"inactive objects are passed over",
         [&](World& w, GameObject& parent) {
             GameObject* hidden = at(w, "Hidden", &parent.transform(), {7, 0, 7});
             hidden->AddComponent<StandInColorBase>();
             hidden->SetActive(false);
             GameObject* shown = at(w, "Shown", &parent.transform(), {-1, 0, 2});
             shown->AddComponent<StandInColorBase>();
             return shown;
         }},
        {"a type derived from the colour base counts",
         [&](World& w, GameObject& parent) {
             GameObject* valve = at(w, "Valve", &parent.transform(), {3, 0, -2});
             valve->AddComponent<DerivedColorBase>();
             return valve;
         }},
        {"no colour base: the chain visual's own position",
         [](World&, GameObject&) { return static_cast<GameObject*>(nullptr); }},
    };
    World& w = game.world();
    float x = 0;
    for (const BaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = at(w, "Parent", nullptr, {x += 20, 0, 0});
        GameObject* expected = c.build(w, *parent);
        GameObject* chainObject = at(w, "Chain", &parent->transform(), {x, 0, 9});
        auto* chain = chainObject->AddComponent<FakeChainManager>();
        ExpectNear(chain->GetBasePosition(), (expected ? expected : chainObject)->transform().position(),
                   kEps, "base position");
    }
}

// Links live under linksParent wherever the level puts it; destroying the chain visual takes them
// down with it, and leaves linksParent itself to its owner.
TEST_F(ChainVisualTest, DestroyingTheChainVisualTakesItsLinksWithIt) {
    World& w = game.world();
    GameObject* links = w.CreateObject("Links Elsewhere");
    GameObject* lineObject = w.CreateObject("Line");
    auto* line = lineObject->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vec3>{P(0, 0), P(2, 0)});
    GameObject* chainObject = w.CreateObject("Chain");
    auto* chain = chainObject->AddComponent<FakeChainManager>();
    chain->line = line;
    chain->linksParent = links;
    chain->linkLength = 1;
    DataErrors errors;
    chain->fakeChainLink = game.data().LoadTemplate("levels/parts/chain_link.json", errors);
    ASSERT_TRUE(errors.ok());
    game.Step(5);
    const std::vector<GameObject*> made = Children(*links);
    ASSERT_EQ(made.size(), 3u);
    std::vector<Ref<GameObject>> refs(made.begin(), made.end());
    w.Destroy(chainObject);
    game.Step();
    for (const Ref<GameObject>& r : refs) EXPECT_FALSE(r);
    EXPECT_NE(w.Find("Links Elsewhere"), nullptr);
}

// A chain visual or physical chain without its line, links parent or link template is an error in
// its file, naming the object and the field; one built in code without them stays inert and says so
// once.
TEST_F(ChainVisualTest, MissingChainPartsAreFileErrorsAndInertAtRunTime) {
    const std::string chainText = R"({"name": "Bad", "children": [
        {"name": "Line", "components": [{"type": "LineRenderer"}]},
        {"name": "Chain", "components": [{"type": "FakeChainManager", "line": "Bad/Line:LineRenderer",
                                          "fakeChainLink": "levels/parts/chain_link.json"}]},
        {"name": "Physical", "components": [{"type": "ChainManager", "line": "Bad/Line:LineRenderer",
                                             "linksParent": "Bad", "baseHinge": null}]}]})";
    game.AddFile("levels/bad_chain.json", chainText);
    DataErrors errors;
    EXPECT_FALSE(game.data().LoadTemplate("levels/bad_chain.json", errors).root);
    const std::vector<std::string> lines = errors.lines();
    auto reported = [&](const std::string& objectPath, const std::string& field) {
        for (const std::string& l : lines)
            if (l.find("levels/bad_chain.json") != std::string::npos &&
                l.find(objectPath) != std::string::npos && l.find(field) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(reported("Bad/Chain", "linksParent"));
    EXPECT_TRUE(reported("Bad/Physical", "baseHinge"));
    EXPECT_TRUE(reported("Bad/Physical", "linkTemplate"));

    World& w = game.world();
    GameObject* lineObject = w.CreateObject("Line");
    auto* line = lineObject->AddComponent<LineRenderer>();
    line->SetPositions(std::vector<Vec3>{P(0, 0), P(3, 0)});
    GameObject* links = w.CreateObject("Links");
    auto* chain = w.CreateObject("Code Chain")->AddComponent<FakeChainManager>();
    chain->line = line;
    chain->linksParent = links;
    game.log.lines.clear();
    game.Step(5);
    EXPECT_EQ(links->transform().childCount(), 0u);
    EXPECT_EQ(game.log.lines.size(), 1u);
    EXPECT_TRUE(game.log.Contains("'Code Chain': fakeChainLink is missing"));
}

}  // namespace

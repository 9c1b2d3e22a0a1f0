// The chain visual, played headless with real physics in the game shell: where links go along a line
// and how they stand, one link more or less per frame as the line changes, tinting, the break into
// two loose strands that fade and go after 1 s, the point-less break, the base it belongs to, and a
// scene reload while loose links are alive.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChainScene.h"
#include "game/chains/FakeChainManager.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/HingeJoint.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderSystem.h"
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

}  // namespace

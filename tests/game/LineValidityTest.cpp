// What a colour base's line means, over the line test level headless with real physics: crossings
// that break another base, end-point claims with pillars unlit and lit, validity, pick-up, pillar
// lighting and error marks, and the sounds those moments play.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "LineLevel.h"
#include "game/feedback/SoundsManager.h"
#include "game/puzzle/LineIntersection.h"
#include "platform/input/InputSystem.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::line;
using tether::testing::GameFixture;

namespace {

class LineMeaning : public LineLevelTest {
  protected:
    std::vector<float> Pitches(const std::string& clip) {
        std::vector<float> out;
        for (const PlayRecord& r : game.audio().recording())
            if (r.clipName == clip) out.push_back(r.pitch);
        return out;
    }
    // Green takes its end point: it has no pillars, so it is valid at once.
    void MakeGreenValid() {
        game::Handle& g = level.HandleOf("Green");
        level.Place(g, 10, 14);
        level.Release(g);
        ASSERT_TRUE(level.Base("Green").isValid);
    }
    Pillar& P0() { return level.PillarAt("Yellow/Pillars/P0"); }  // by Yellow's end point
    Pillar& P1() { return level.PillarAt("Yellow/Pillars/P1"); }  // the peg Yellow's line can wrap
    // Yellow's handle around the peg and let go by the end point.
    void YellowAroundThePeg() {
        game::Handle& h = level.HandleOf("Yellow");
        level.MoveTo(h, -6, 12, 4);
        level.MoveTo(h, -6, 16, 4);
        level.MoveTo(h, -9.5f, 17.6f, 4);
        level.Release(h);
    }
};

TEST_F(LineMeaning, CrossingAnotherLineBreaksThatBaseAtTheCrossingAndTheDraggedLineLeavesObstaclesAlone) {
    ColorBase& green = level.Base("Green");
    game::Handle& purple = level.HandleOf("Purple");
    game::Handle& gh = level.HandleOf("Green");
    Obstacle& slab = level.ObstacleNamed("PurpleSlab");
    level.Place(gh, 10.5f, 12.5f);  // Green away from its start, so that its reset shows
    level.Place(level.HandleOf("Orange"), 11.8f, 11.8f);  // Orange too
    level.Place(purple, 12, 13.5f);                       // across the slab only
    ASSERT_EQ(DrawnColour(*slab.renderer), slab.errorColor);
    const int moves = level.Moves();
    // Purple's line (7, 11) to (12, 11) crosses Green's and the slab's outline.
    level.Place(purple, 12, 11);
    EXPECT_EQ(LogCount("Intersection Point : "), 1);
    EXPECT_EQ(level.Moves(), moves - 1);
    EXPECT_EQ(gh.transform().position(), gh.initialPosition);
    EXPECT_EQ(Points("Green"), (std::vector<Vec3>{green.transform().position(), gh.initialPosition}));
    EXPECT_EQ(level.events->brokenAt.size(), 0u) << "Green was not valid";
    EXPECT_EQ(DrawnColour(*level.Base("Purple").line), Color(1, 0, 0, 1));
    // The last test of the slab is Green's own update inside its break (its reset line is clear of
    // it); Purple's update, whose line does cross it, did not ask it.
    EXPECT_EQ(DrawnColour(*slab.renderer), slab.normalColor);
    // Green's reset line still crosses Purple's: its update inside the break broke nobody back.
    EXPECT_EQ(Points("Purple").back(), At(12, 11));
    // Purple's line crosses Orange's too, but Green comes first in base order: Orange is untouched.
    EXPECT_EQ(level.HandleOf("Orange").transform().position(), At(11.8f, 11.8f));
    EXPECT_EQ(Points("Orange").back(), At(11.8f, 11.8f));
    Vec2 crossing;
    EXPECT_TRUE(LineIntersection::FindIntersection(Line(Points("Purple")[0], Points("Purple")[1]),
                                                   Line(Points("Orange")[0], Points("Orange")[1]), crossing,
                                                   LineIntersection::kTolerance));
    // Clear of Green's line, still across the slab: Purple's update asks it again.
    level.Place(purple, 12, 13.5f);
    EXPECT_EQ(DrawnColour(*slab.renderer), slab.errorColor);
    EXPECT_EQ(LogCount("Intersection Point : "), 1);
    EXPECT_EQ(level.Moves(), moves - 1);
}

TEST_F(LineMeaning, TheCrossingPointIsLoggedAndAValidBaseAnnouncesItsBreakThere) {
    MakeGreenValid();  // Green's line runs (10, 10) to (10, 14.5)
    ColorBase& green = level.Base("Green");
    const int moves = level.Moves();
    game.audio().ClearRecording();
    level.Place(level.HandleOf("Purple"), 12, 11);
    EXPECT_TRUE(game.log.Contains("Intersection Point : (10.00, 11.00)"));
    ASSERT_EQ(level.events->brokenAt.size(), 1u);
    EXPECT_EQ(level.events->brokenAt[0], Vec3(10, 0, 11));
    auto* burst = game.world().Find("Effects/ChainBreakBurst")->GetComponent<ParticleEffect>();
    EXPECT_EQ(burst->transform().position(), Vec3(10, 0, 11));
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_EQ(level.Moves(), moves - 1);
    EXPECT_FALSE(green.isValid);
    EXPECT_FALSE(level.EndOf("Green").isOccupied);
    EXPECT_TRUE(level.HandleOf("Green").renderer->enabled());
    const std::vector<float> pitches = Pitches("chain_break");
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_GE(pitches[0], 1.0f);
    EXPECT_LE(pitches[0], 1.1f);
}

TEST_F(LineMeaning, ClaimWithAPillarUnlitMarksItRedAndSpendsNothing) {
    ColorBase& yellow = level.Base("Yellow");
    game::Handle& h = level.HandleOf("Yellow");
    const Color colour = yellow.baseMaterial->color();
    const int moves = level.Moves();
    level.MoveTo(h, -10, 16.5f, 4);
    level.Release(h);
    // The handle jumps to the end point's x and z and keeps its height.
    EXPECT_EQ(h.transform().position(), At(-10, 18));
    EndPoint& end = level.EndOf("Yellow");
    EXPECT_TRUE(end.isOccupied);
    EXPECT_EQ(end.associatedEndPoint.Get(), &yellow);
    EXPECT_FALSE(yellow.isValid);
    EXPECT_EQ(level.Moves(), moves);
    EXPECT_EQ(level.events->valid, 0);
    EXPECT_TRUE(h.renderer->enabled());
    EXPECT_TRUE(game.log.Contains("Error, level incomplete"));
    EXPECT_EQ(LogCount("distance:"), 1);
    // The unlit peg is red and in error; the lit pillar by the end point keeps the base's colour.
    EXPECT_FALSE(P1().isLit);
    EXPECT_TRUE(P1().onErrorMode);
    EXPECT_EQ(DrawnColour(*P1().renderer), Color(1, 0, 0, 1));
    EXPECT_TRUE(P0().isLit);
    EXPECT_FALSE(P0().onErrorMode);
    EXPECT_EQ(DrawnColour(*P0().renderer), colour);
    // The base holds that end point now: letting go on it again does nothing.
    EXPECT_FALSE(yellow.CheckForEndPoint());
    EXPECT_EQ(level.Moves(), moves);
}

TEST_F(LineMeaning, ClaimWithEveryPillarLitMakesTheBaseValid) {
    ColorBase& yellow = level.Base("Yellow");
    const int moves = level.Moves();
    game.audio().ClearRecording();
    YellowAroundThePeg();
    EXPECT_TRUE(yellow.isValid);
    EXPECT_TRUE(P0().isLit);
    EXPECT_TRUE(P1().isLit);
    EXPECT_EQ(level.Moves(), moves - 1);
    EXPECT_EQ(level.events->valid, 1);
    EXPECT_FALSE(level.HandleOf("Yellow").renderer->enabled());
    EXPECT_TRUE(game.log.Contains("Level Complete !!"));
    EXPECT_EQ(game.Pulses(HapticPulse::MediumImpact), 1);
    auto* burst = level.Object("Yellow/EndPoint/Burst").GetComponent<ParticleEffect>();
    EXPECT_TRUE(burst->IsPlaying());
    EXPECT_EQ(burst->startColor, yellow.baseMaterial->color());
    const std::vector<float> pitches = Pitches("end_point_reached");
    ASSERT_EQ(pitches.size(), 1u);
    EXPECT_GE(pitches[0], 1.0f);
    EXPECT_LE(pitches[0], 1.01f);
    EXPECT_TRUE(game.log.Contains("here"));
}

TEST_F(LineMeaning, PickUpAfterValidDarkensOnlyItsOwnColourAndFreesTheEndPoint) {
    // A pillar by the end point that Blue has lit: Yellow's line reaches it but never takes it over.
    Pillar& loose = level.PillarAt("LoosePillar");
    const Color blue = level.Base("Blue").baseMaterial->color();
    loose.LightUp(blue);
    YellowAroundThePeg();
    ColorBase& yellow = level.Base("Yellow");
    ASSERT_TRUE(yellow.isValid);
    EXPECT_EQ(loose.litColor, blue);
    const int moves = level.Moves(), lit = level.events->pillarsLit;
    game::Handle& h = level.HandleOf("Yellow");
    h.MoveTo(At(-10, 16));
    EXPECT_FALSE(yellow.isValid);
    EXPECT_EQ(level.events->broken, 1);
    EXPECT_EQ(level.Moves(), moves - 1);
    EXPECT_TRUE(h.renderer->enabled());
    EndPoint& end = level.EndOf("Yellow");
    EXPECT_FALSE(end.isOccupied);
    EXPECT_EQ(end.associatedEndPoint.Get(), &yellow) << "the occupant's name is kept";
    // Its own two pillars went dark and the same update, with the handle still on the end point,
    // lit them again; Blue's pillar was never darkened.
    EXPECT_EQ(level.events->pillarsLit, lit + 2);
    EXPECT_TRUE(loose.isLit);
    EXPECT_EQ(loose.litColor, blue);
    EXPECT_EQ(DrawnColour(*loose.renderer), blue);
}

TEST_F(LineMeaning, EndPointsOutOfReachOfAnotherColourOrWhileThePointerIsHeldAreNotTaken) {
    ColorBase& yellow = level.Base("Yellow");
    game::Handle& h = level.HandleOf("Yellow");
    // 2.0 from the end point is out of reach; the check returns false and the handle stays.
    level.Place(h, -10, 16);
    EXPECT_FALSE(yellow.CheckForEndPoint());
    EXPECT_EQ(h.transform().position(), At(-10, 16));
    EXPECT_FALSE(level.EndOf("Yellow").isOccupied);
    // Within reach, but a finger is down: nothing happens.
    level.Place(h, -10, 16.01f);
    game.input().QueueEvent(InputEvent::Down(0, Vec2(10, 10)));
    game.Step();
    ASSERT_TRUE(game.input().PointerHeld());
    EXPECT_FALSE(yellow.CheckForEndPoint());
    EXPECT_FALSE(level.EndOf("Yellow").isOccupied);
    game.input().QueueEvent(InputEvent::Up(0, Vec2(10, 10)));
    game.Step();
    game.Step();
    EXPECT_TRUE(yellow.CheckForEndPoint());
    EXPECT_EQ(h.transform().position(), At(-10, 18));
    // Purple let go on Green's end point: another colour, passed over.
    game::Handle& purple = level.HandleOf("Purple");
    level.Place(purple, 10.5f, 15);
    EXPECT_FALSE(level.Base("Purple").CheckForEndPoint());
    EXPECT_FALSE(level.EndOf("Green").isOccupied);
    EXPECT_EQ(purple.transform().position(), At(10.5f, 15));
}

TEST_F(LineMeaning, OtherBasesPillarsInReachTurnRedAndTheRestReturnToTheirBaseColour) {
    YellowAroundThePeg();  // both of Yellow's pillars lit in yellow
    ASSERT_TRUE(P0().isLit && P1().isLit);
    // Red's handle by Yellow's peg, its line clear of Yellow's: Red's update marks the peg in error,
    // keeping it lit, and resets the pillar by Yellow's end point, which its line does not reach.
    game::Handle& red = level.HandleOf("Red");
    level.Place(red, -6.2f, 14);
    ASSERT_TRUE(level.Base("Yellow").isValid) << "Red's line must not cross Yellow's";
    EXPECT_TRUE(P1().isLit);
    EXPECT_TRUE(P1().onErrorMode);
    EXPECT_EQ(DrawnColour(*P1().renderer), Color(1, 0, 0, 1));
    EXPECT_FALSE(P0().isLit);
    EXPECT_EQ(DrawnColour(*P0().renderer), Color(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(LineMeaning, PillarLightsOncePerTransitionInTheFirstColourAndResetsToGrey) {
    Pillar& p = level.PillarAt("LoosePillar");
    const Color authored = DrawnColour(*p.renderer);
    ASSERT_NE(authored, Color(0.5f, 0.5f, 0.5f, 1));
    const Color red(1, 0.2f, 0.2f, 1), blue(0.2f, 0.2f, 1, 1);
    const int light = game.Pulses(HapticPulse::LightImpact);
    p.LightUp(red);
    p.LightUp(blue);  // already lit: no colour, event or pulse
    EXPECT_EQ(DrawnColour(*p.renderer), red);
    EXPECT_EQ(level.events->pillarsLit, 1);
    EXPECT_EQ(game.Pulses(HapticPulse::LightImpact), light + 1);
    EXPECT_TRUE(game.log.Contains("Lighting Up Pillar"));
    // A lit pillar in error shows red and still counts as lit; a reset clears both.
    p.SetErrorState(Color(1, 0, 0, 1));
    EXPECT_TRUE(p.isLit);
    EXPECT_EQ(DrawnColour(*p.renderer), Color(1, 0, 0, 1));
    p.Reset();
    EXPECT_FALSE(p.isLit);
    EXPECT_FALSE(p.onErrorMode);
    EXPECT_EQ(DrawnColour(*p.renderer), Color(0.5f, 0.5f, 0.5f, 1));
    // Lit again: the event again.
    p.LightUp(blue);
    EXPECT_EQ(level.events->pillarsLit, 2);
    // Reset(colour) compares colours to about 1e-5 per channel.
    struct Row {
        float delta;
        bool resets;
    };
    for (const Row& r : {Row{2e-5f, false}, Row{5e-6f, true}}) {
        for (int channel = 0; channel < 4; ++channel) {
            p.Reset();
            p.LightUp(blue);
            Color c = blue;
            (&c.r)[channel] += r.delta;
            p.Reset(c);
            EXPECT_EQ(p.isLit, !r.resets) << "delta " << r.delta << " in channel " << channel;
        }
    }
}

TEST_F(LineMeaning, SoundsFollowTheLineEventsUntilTheSoundsManagerIsDestroyed) {
    game.audio().ClearRecording();
    Pillar& p = level.PillarAt("LoosePillar");
    for (int i = 0; i < 10; ++i) {
        p.Reset();
        p.LightUp(Color(0, 1, 0, 1));
    }
    const std::vector<float> pitches = Pitches("pillar_lit");
    ASSERT_EQ(pitches.size(), 10u);
    for (float f : pitches) {
        EXPECT_GE(f, 1.0f);
        EXPECT_LE(f, 1.1f);
    }
    EXPECT_GT(std::set<float>(pitches.begin(), pitches.end()).size(), 1u);
    const size_t valid = ColorBase::onColorBaseValid.SubscriberCount();
    const size_t lit = Pillar::OnPillarLit.SubscriberCount();
    const size_t breaks = ColorBase::onColorBaseBrokenAtPosition.SubscriberCount();
    game.world().Destroy(&SoundsManager::instance->gameObject());
    game.Step();
    EXPECT_EQ(ColorBase::onColorBaseValid.SubscriberCount(), valid - 1);
    EXPECT_EQ(Pillar::OnPillarLit.SubscriberCount(), lit - 1);
    EXPECT_EQ(ColorBase::onColorBaseBrokenAtPosition.SubscriberCount(), breaks - 1);
    game.audio().ClearRecording();
    p.Reset();
    p.LightUp(Color(0, 1, 0, 1));
    ColorBase::onColorBaseBrokenAtPosition.Raise(Vec3(1, 0, 1));
    EXPECT_TRUE(game.audio().recording().empty());
}

}  // namespace

// Pillars and obstacle outlines are asked where they are now, also after they or an ancestor moved
// since the last update (their world places are kept between updates while nothing moves).
TEST_F(LineMeaning, PillarsAndOutlinesAreAskedWhereTheyAreNowAfterTheyOrTheirParentsMove) {
    Transform& pillars = level.Object("Yellow/Pillars").transform();
    game::Handle& red = level.HandleOf("Red");
    level.Place(red, -6.2f, 14);
    ASSERT_TRUE(P1().onErrorMode) << "Red's handle by Yellow's peg";
    pillars.SetPosition(Vec3(20, 0, 0));
    level.Place(red, -6.2f, 14.05f);
    EXPECT_FALSE(P1().onErrorMode) << "the peg went with its parent";
    pillars.SetPosition(Vec3(0, 0, 0));
    level.Place(red, -6.2f, 14);
    EXPECT_TRUE(P1().onErrorMode) << "and came back";

    // RedPost's outline follows its parent and its own turn; the crossing test asks the outline
    // where it is now, and a segment whose bounds miss it never crosses it.
    Obstacle& post = level.ObstacleNamed("RedPost");
    const std::vector<Vec3> before = post.GetCorrectedColliderPoints();
    ASSERT_GE(before.size(), 3u);
    Vec3 lo = before[0], hi = before[0];
    for (const Vec3& p : before) lo = glm::min(lo, p), hi = glm::max(hi, p);
    const Vec3 mid = (lo + hi) * 0.5f;
    // Across the outline in x, and a second segment far off that does not matter.
    const std::vector<Vec3> across{Vec3(lo.x - 1, kLineY, mid.z), Vec3(hi.x + 1, kLineY, mid.z),
                                   Vec3(hi.x + 1, kLineY, mid.z + 30)};
    EXPECT_TRUE(post.IsCrossed(across));
    level.Object("Obstacles").transform().SetPosition(Vec3(0, 0, 5));
    const std::vector<Vec3>& moved = post.GetCorrectedColliderPoints();
    ASSERT_EQ(moved.size(), before.size());
    for (size_t i = 0; i < moved.size(); ++i)
        EXPECT_LT(glm::length(moved[i] - (before[i] + Vec3(0, 0, 5))), 1e-5f);
    EXPECT_FALSE(post.IsCrossed(across));
    EXPECT_EQ(DrawnColour(*post.renderer), post.normalColor);
    const std::vector<Vec3> acrossMoved{across[0] + Vec3(0, 0, 5), across[1] + Vec3(0, 0, 5)};
    EXPECT_TRUE(post.IsCrossed(acrossMoved));
    EXPECT_EQ(DrawnColour(*post.renderer), post.errorColor);
    // A quarter turn of the post itself turns its outline about its centre.
    post.transform().SetLocalEulerAngles(post.transform().localEulerAngles() + Vec3(0, 90, 0));
    const std::vector<Vec3>& turned = post.GetCorrectedColliderPoints();
    const Vec3 centre = post.transform().position();
    ASSERT_EQ(turned.size(), before.size());
    for (size_t i = 0; i < turned.size(); ++i) {
        const Vec3 was = before[i] + Vec3(0, 0, 5) - centre;
        EXPECT_LT(glm::length((turned[i] - centre) - Vec3(was.z, 0, -was.x)), 1e-4f) << i;
    }
}

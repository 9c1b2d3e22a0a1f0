// Particle bursts headless: play, stop, playing state on game time, determinism.
#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/ParticleBurst.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderSystem.h"

namespace tether {
namespace {

// Runs particle bursts without a window, first as a component carried along by the world's frames
// and then as a bare ParticleBurst stepped by hand. MakeEffect puts each effect on an object of
// its own, with a lifetime of 0.5 s and 12 particles, and does not start it. Frames advances the
// world in sixtieths of a second, so 30 frames make one lifetime and the frame counts in the tests
// can be read as times.
class ParticleEffectTest : public ::testing::Test {
protected:
    ParticleEffectTest() { world.AddSystem(std::make_unique<RenderSystem>()); }
    ParticleEffect* MakeEffect(Vec3 at = {0, 0, 0}) {
        GameObject* o = world.CreateObject("Burst");
        o->transform().SetPosition(at);
        auto* p = o->AddComponent<ParticleEffect>();
        p->lifetime = 0.5f;
        p->count = 12;
        return p;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Step(1.0 / 60);
    }
    World world;
};

// Counts set in code past what data may give (a confetti count of two billion once ran the heap dry)
// emit at most kMaxCount; below zero, none.
TEST_F(ParticleEffectTest, CountsOutsideTheRangeAreClampedAtPlay) {
    const struct {
        int32_t count;
        size_t emitted;
    } cases[] = {{2000000000, size_t(ParticleBurstSettings::kMaxCount)}, {-5, 0}, {12, 12}};
    for (const auto& c : cases) {
        ParticleEffect* p = MakeEffect();
        p->count = c.count;
        p->Play();
        // No frame runs between Play and this check, so the list holds exactly what was emitted.
        EXPECT_EQ(p->burst().particles().size(), c.emitted) << "count " << c.count;
    }
}

TEST_F(ParticleEffectTest, PlaysForItsLifetimeOnGameTimeHeadless) {
    ParticleEffect* p = MakeEffect();
    // Frames that pass before Play must not start the effect or use up its lifetime.
    Frames(2);
    EXPECT_FALSE(p->IsPlaying());
    p->Play();
    EXPECT_TRUE(p->IsPlaying());
    EXPECT_EQ(p->burst().particles().size(), 12u);
    Frames(27);  // 0.45 s
    EXPECT_TRUE(p->IsPlaying());
    // The total is now 32 frames or 0.533 s, far enough past the lifetime that rounding of the
    // time steps cannot matter.
    Frames(5);  // past 0.5 s
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_TRUE(p->burst().particles().empty());
}

TEST_F(ParticleEffectTest, PlayRestartsAndStopEndsAtOnce) {
    ParticleEffect* p = MakeEffect();
    p->Play();
    Frames(20);
    p->Play();  // from its start again: the full lifetime is ahead
    // Without the restart, 40 frames or 0.667 s would have passed and the effect would be over.
    Frames(20);
    EXPECT_TRUE(p->IsPlaying());
    p->Stop();
    EXPECT_FALSE(p->IsPlaying());
    Frames(1);
    EXPECT_FALSE(p->IsPlaying());
}

TEST_F(ParticleEffectTest, EmitsAtTheObjectInTheStartColourAndFliesInWorldSpace) {
    ParticleEffect* p = MakeEffect({3, 0, -2});
    p->SetStartColor(Color(1, 0, 0, 1));
    // The speed is the upper end of a range that begins at half of it, so particles start at 2 to
    // 4 units per second.
    p->speed = 4;
    p->Play();
    EXPECT_EQ(p->burst().settings().startColor, Color(1, 0, 0, 1));
    for (const Particle& part : p->burst().particles()) EXPECT_EQ(part.position, Vec3(3, 0, -2));
    p->transform().SetPosition({100, 0, 0});  // moving the object afterwards moves no particle
    Frames(6);  // 0.1 s at speeds in [2, 4]
    for (const Particle& part : p->burst().particles()) {
        // The distance matches speed times time only while nothing else acts on the particles, so
        // the default settings must leave their speed alone.
        float d = glm::length(part.position - Vec3(3, 0, -2));
        EXPECT_GE(d, 0.2f - 1e-4f);
        EXPECT_LE(d, 0.4f + 1e-4f);
    }
}

TEST_F(ParticleEffectTest, SameSeedSameBurstOtherSeedAnother) {
    // a and b keep the same default seed and are stepped together, so their positions must agree
    // exactly, not just closely.
    ParticleEffect* a = MakeEffect();
    ParticleEffect* b = MakeEffect();
    ParticleEffect* c = MakeEffect();
    c->seed = 7;
    a->Play();
    b->Play();
    c->Play();
    Frames(3);
    ASSERT_EQ(a->burst().particles().size(), b->burst().particles().size());
    bool differsFromC = false;
    for (size_t i = 0; i < a->burst().particles().size(); ++i) {
        EXPECT_EQ(a->burst().particles()[i].position, b->burst().particles()[i].position);
        // One particle in another place is enough to tell the seeds apart.
        differsFromC |= a->burst().particles()[i].position != c->burst().particles()[i].position;
    }
    EXPECT_TRUE(differsFromC);
}

TEST(ParticleBurstTest, GravityPullsDownAndTheConeKeepsToItsAxis) {
    ParticleBurst burst(3);
    ParticleBurstSettings s;
    s.count = 50;
    s.speed = 2;
    s.gravity = 10;
    s.lifetime = 2;
    s.spreadAngle = 30;
    burst.Play(s, {0, 0, 0}, {0, 1, 0});
    // The cone is checked before the first step, because gravity bends the velocities away from
    // it. The angle is measured from the axis, so 30 degrees requires a cosine of at least 0.866.
    for (const Particle& p : burst.particles()) {
        float cosAngle = p.velocity.y / glm::length(p.velocity);
        EXPECT_GE(cosAngle, std::cos(30 * kDegToRad) - 1e-5f);
    }
    // The lifetime of 2 s keeps the particles alive through this second; otherwise the loop below
    // would have nothing to check.
    for (int i = 0; i < 60; ++i) burst.Step(1.0f / 60);
    // After 1 s every particle has turned downward: vy <= 2 - 10 < 0.
    for (const Particle& p : burst.particles()) EXPECT_LT(p.velocity.y, 0);
}

TEST(ParticleBurstTest, NothingToEmitIsNotPlaying) {
    ParticleBurst burst;
    ParticleBurstSettings s;
    s.count = 0;
    burst.Play(s, {0, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(burst.IsPlaying());
    s.count = 5;
    s.lifetime = 0;
    burst.Play(s, {0, 0, 0}, {0, 1, 0});
    EXPECT_FALSE(burst.IsPlaying());
}

}  // namespace
}  // namespace tether

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/Math.h"
#include "platform/core/Random.h"

using namespace tether;

TEST(ColorRules, EqualityUsesOrderedSumAndThreshold) {
    struct Case {
        Color a, b;
        bool equal;
    };
    const float justUnder = 7.0e-6f;  // 7e-6^2 = 4.9e-11 < 1e-10
    const float justOver = 1.01e-5f;  // 1.0201e-10 >= 1e-10
    const Case cases[] = {
        {{1, 0, 0, 1}, {1, 0, 0, 1}, true},
        {{0.5f, 0.5f, 0.5f, 1}, {0.5f + justUnder, 0.5f, 0.5f, 1}, true},
        {{0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1 - justOver}, false},
        {{0, 0, 0, 0}, {justUnder, justUnder, 0, 0}, true},        // 9.8e-11 < 1e-10
        {{0, 0, 0, 0}, {justUnder, justUnder, justUnder, 0}, false},  // 1.47e-10
        {{1, 1, 1, 1}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorsEqual(c.a, c.b), c.equal) << c.b.r << " " << c.b.a;
}

TEST(VectorRules, EqualityThreshold) {
    EXPECT_TRUE(VectorsEqual({1, 2, 3}, {1, 2, 3}));
    EXPECT_TRUE(VectorsEqual({0, 0, 0}, {7e-6f, 7e-6f, 0}));
    EXPECT_FALSE(VectorsEqual({0, 0, 0}, {7e-6f, 7e-6f, 7e-6f}));
    EXPECT_FALSE(VectorsEqual({0, 0, 0}, {0, 1.01e-5f, 0}));
}

namespace {
void ExpectVecNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST(EulerRules, ComposesYawPitchRollWithRollFirst) {
    // Roll 90 about z takes +x to +y; then yaw 90 about y takes +y to +y: the composed rotation
    // must take +x to +y. Applied the other way round (yaw first) +x would go to -z.
    const Quat q = EulerToQuat({0, 90, 90});
    ExpectVecNear(q * Vec3(1, 0, 0), {0, 1, 0});
    // Pitch 90 about x takes +y to +z; yaw 90 about y then takes +z to +x.
    ExpectVecNear(EulerToQuat({90, 90, 0}) * Vec3(0, 1, 0), {1, 0, 0});
}

TEST(EulerRules, ReadBackGivesTheSameAngles) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {45, 0, 300}, {350, 100, 5}, {0, 0, 90}, {80, 10, 200}};
    for (const Vec3& e : cases) {
        const Vec3 back = QuatToEuler(EulerToQuat(e));
        ExpectVecNear(back, e, 2e-3f);
        // And the rotation itself is the same.
        const Quat a = EulerToQuat(e), b = EulerToQuat(back);
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f);
    }
}

TEST(EulerRules, GimbalLockStillGivesTheSameRotation) {
    const Vec3 e{90, 30, 20};
    const Quat a = EulerToQuat(e), b = EulerToQuat(QuatToEuler(a));
    EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-4f);
}

TEST(LookRotation, TurnsForwardAndKeepsUp) {
    EXPECT_EQ(LookRotation({0, 0, 0}), Quat(1, 0, 0, 0));
    const Quat q = LookRotation({1, 0, 0}, {0, 1, 0});
    ExpectVecNear(q * Vec3(0, 0, 1), {1, 0, 0});
    ExpectVecNear(q * Vec3(0, 1, 0), {0, 1, 0});
    const Quat down = LookRotation({0, -1, 0.0001f}, {0, 1, 0});
    ExpectVecNear(down * Vec3(0, 0, 1), glm::normalize(Vec3(0, -1, 0.0001f)));
    // Parallel to the hint: forward is still honoured.
    ExpectVecNear(LookRotation({0, 1, 0}, {0, 1, 0}) * Vec3(0, 0, 1), {0, 1, 0});
}

TEST(NumberRules, FloatToIntTruncatesAndInfinityIsMostNegative) {
    struct Case {
        float in;
        int32_t out;
    };
    const Case cases[] = {{2.9f, 2},       {-2.9f, -2},        {0.5f, 0},
                          {-0.5f, 0},      {1e10f, INT32_MIN}, {std::numeric_limits<float>::infinity(), INT32_MIN},
                          {-std::numeric_limits<float>::infinity(), INT32_MIN},
                          {std::nanf(""), INT32_MIN}, {-2147483648.0f, INT32_MIN}, {2147483520.0f, 2147483520}};
    for (const Case& c : cases) EXPECT_EQ(FloatToInt(c.in), c.out) << c.in;
}

TEST(NumberRules, RoundHalfEven) {
    struct Case {
        double in;
        int32_t out;
    };
    const Case cases[] = {{2.5, 2}, {3.5, 4}, {3.49, 3}, {42.5, 42}, {0.4, 0}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {10.0, 10}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(RandomSource, IntegerRangeIsHalfOpenAndFloatRangeClosed) {
    Random r(7);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(6, 10);
        ASSERT_GE(v, 6);
        ASSERT_LT(v, 10);
        sawLow |= v == 6;
        sawHigh |= v == 9;
    }
    EXPECT_TRUE(sawLow && sawHigh);
    EXPECT_EQ(r.Range(6, 6), 6);
    for (int i = 0; i < 2000; ++i) {
        const float f = r.Range(1.0f, 1.1f);
        ASSERT_GE(f, 1.0f);
        ASSERT_LE(f, 1.1f);
    }
    Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.Range(0, 1000), b.Range(0, 1000));
}

// Directions flung from one source: unit length, spread evenly over the sphere (every octant and both
// halves of each axis alike), and repeatable from a seed.
TEST(RandomSource, UnitSphereDirectionsAreUnitAndEvenlySpread) {
    Random r(11);
    constexpr int kDraws = 8000;
    int octants[8] = {};
    Vec3 mean(0.0f);
    for (int i = 0; i < kDraws; ++i) {
        const Vec3 v = r.OnUnitSphere();
        ASSERT_NEAR(glm::length(v), 1.0f, 1e-5f);
        ++octants[(v.x > 0) | ((v.y > 0) << 1) | ((v.z > 0) << 2)];
        mean += v;
    }
    mean /= float(kDraws);
    EXPECT_LT(glm::length(mean), 0.05f);
    // 1000 expected per octant; 4 standard deviations is about +-120.
    for (int count : octants) EXPECT_NEAR(count, kDraws / 8, 150);
    Random a(3), b(3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(a.OnUnitSphere(), b.OnUnitSphere());
}

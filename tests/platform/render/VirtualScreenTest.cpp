// Letterboxing and the window-to-virtual-screen mapping that input relies on.
#include <gtest/gtest.h>

#include "platform/render/VirtualScreen.h"

namespace tether {
namespace {

TEST(VirtualScreenTest, LetterboxKeepsTheAspectAndCentres) {
    struct Case {
        int w, h;
        Letterbox expected;
    };
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},      // exact portrait fit
        {1080, 1920, {0, 0, 1080, 1920}},  // exact, high DPI
        {1000, 960, {230, 0, 540, 960}},   // too wide: bars left and right
        {540, 1200, {0, 120, 540, 960}},   // too tall: bars top and bottom
        {1920, 1080, {656, 0, 608, 1080}}, // landscape window
        {0, 0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ComputeLetterbox(c.w, c.h), c.expected) << c.w << "x" << c.h;
    }
}

TEST(VirtualScreenTest, WindowPointsMapToVirtualPixelsWithYUp) {
    struct Case {
        int w, h;
        Vec2 window, virt;
    };
    const Case cases[] = {
        {540, 960, {0, 0}, {0, 1920}},         // window top-left is virtual top-left
        {540, 960, {540, 960}, {1080, 0}},     // window bottom-right
        {540, 960, {270, 480}, {540, 960}},    // centre
        {1000, 960, {230, 960}, {0, 0}},       // left bar edge, bottom
        {1000, 960, {500, 240}, {540, 1440}},
        {540, 1200, {0, 120}, {0, 1920}},      // top bar edge
        {540, 1200, {270, 10}, {540, 2140}},   // on the top bar: off the virtual screen
    };
    for (const Case& c : cases) {
        Vec2 v = WindowToVirtual(c.window, c.w, c.h);
        EXPECT_NEAR(v.x, c.virt.x, 1e-3f) << c.w << "x" << c.h << " at " << c.window.x << "," << c.window.y;
        EXPECT_NEAR(v.y, c.virt.y, 1e-3f) << c.w << "x" << c.h << " at " << c.window.x << "," << c.window.y;
        Vec2 back = VirtualToWindow(v, c.w, c.h);
        EXPECT_NEAR(back.x, c.window.x, 1e-3f);
        EXPECT_NEAR(back.y, c.window.y, 1e-3f);
    }
    EXPECT_FALSE(IsOnVirtualScreen(WindowToVirtual({270, 10}, 540, 1200)));
    EXPECT_TRUE(IsOnVirtualScreen(WindowToVirtual({270, 600}, 540, 1200)));
}

}  // namespace
}  // namespace tether

// What a player sees when the game starts: the first frame drawn already shows the game's title,
// not an empty sky, while the game scene waits its moment to load.
#include <gtest/gtest.h>

#include "RunTest.h"
#include "support/PngFile.h"

namespace tether::testing {
namespace {

// Pixels of `png` in rows [y0, y1) much darker than the sky (the title's ink).
int InkPixels(const test::PngFile& png, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < png.width; ++x) n += png.At(x, y)[0] < 100 && png.At(x, y)[2] < 120;
    return n;
}

TEST(Start, TheFirstFrameShowsTheTitleAndTheGameSceneFollows) {
    TempFolder tmp;
    struct Case {
        long atFrame;
        bool title;  // the splash's title in the middle, nothing at the top
    };
    for (const Case c : {Case{0, true}, Case{60, false}}) {
        SCOPED_TRACE(c.atFrame);
        const std::string shot = tmp / ("frame" + std::to_string(c.atFrame) + ".png");
        RunOptions options({"--frames", std::to_string(c.atFrame + 1), "--at-frame",
                            std::to_string(c.atFrame), "--screenshot", shot, "--data-dir", tmp / "data"});
        options.Env("SDL_VIDEODRIVER", "offscreen");
        const RunResult r = RunTether(options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const test::PngFile png = test::PngFile::Load(shot);
        ASSERT_TRUE(png) << png.error;
        ASSERT_EQ(png.height, 1920);
        const int middle = InkPixels(png, 760, 1000);
        const int top = InkPixels(png, 20, 300);  // the game scene's level name and move counter
        if (c.title) {
            EXPECT_GT(middle, 5000) << "the title is drawn in the first frame";
            EXPECT_EQ(top, 0);
        } else {
            EXPECT_GT(top, 1000) << "the game scene is up a second after the start";
        }
    }
}

}  // namespace
}  // namespace tether::testing

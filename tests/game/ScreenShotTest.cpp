// The J key's numbered screenshots: drawn through a real GL context (SDL's offscreen driver), the
// sequence number kept across runs, and the runs where nothing can be saved.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/tools/ScreenShotManager.h"
#include "platform/input/ScreenMapping.h"
#include "support/GameFixture.h"
#include "support/PngFile.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() / ("tether_shots_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        if (!std::getenv("TETHER_KEEP_SHOTS")) fs::remove_all(path);
    }
};

void PressJ(GameFixture& game) {
    game.input().QueueEvent(InputEvent::KeyDown(Key::J));
    game.Step(2);  // the key's frame, then the frame whose drawing the capture saves
}

// Sequence numbers of the screenshots in `dir`, checking each name's form on the way.
std::set<int> ShotNumbers(const fs::path& dir) {
    static const std::regex kName(R"(ScreenShot_([0-9]+)_([0-9]+)\.png)");
    std::set<int> numbers;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, m, kName)) continue;
        const long r = std::stol(m[1]);
        EXPECT_GE(r, 1);
        EXPECT_LT(r, 99999999);
        numbers.insert(std::stoi(m[2]));
    }
    return numbers;
}

struct PictureStats {
    double notSky = 0;  // share of the middle band that is not the camera's clear colour #cfe0f2
    double pale = 0;    // share of the middle band that is pale (the board's tiles)
    double dark = 0;    // share of the whole picture that is near black (the board's frame)
};

PictureStats Measure(const fs::path& png) {
    PictureStats out;
    const tether::test::PngFile image = tether::test::PngFile::Load(png.string());
    EXPECT_TRUE(image) << image.error;
    if (!image) return out;
    EXPECT_EQ(image.width, 1080);
    EXPECT_EQ(image.height, 1920);
    int band = 0, all = 0;
    for (int y = 0; y < image.height; y += 8)
        for (int x = 0; x < image.width; x += 8) {
            const uint8_t* p = image.At(x, y);
            ++all;
            if (p[0] < 0x50 && p[1] < 0x50 && p[2] < 0x50) out.dark += 1;
            const bool middle = y >= image.height / 3 && y < 2 * image.height / 3 && x >= image.width / 4 &&
                                x < 3 * image.width / 4;
            if (!middle) continue;
            ++band;
            if (std::abs(p[0] - 0xcf) + std::abs(p[1] - 0xe0) + std::abs(p[2] - 0xf2) > 15) out.notSky += 1;
            if (p[0] > 0xb0 && p[1] > 0xb0 && p[2] > 0xb0) out.pale += 1;
        }
    out.notSky /= band;
    out.pale /= band;
    out.dark /= all;
    return out;
}

// The web build's tests run under node, where there is no page: SDL's video start stops the program.
#if defined(__EMSCRIPTEN__)
constexpr bool kCanDraw = false;
#else
constexpr bool kCanDraw = true;
#endif
constexpr const char* kNoCanvas = "no page to draw in under node: drawn runs are not tested";

}  // namespace

TEST(ScreenShot, TwoPressesSaveTwoPicturesOfTheBoardNumberedOnFromTheLastRun) {
    if (!kCanDraw) GTEST_SKIP() << kNoCanvas;
    TempDir dir;
    {
        GameFixture game(dir.path.string(), TETHER_ASSETS_DIR, /*drawn=*/true);
        game.Load("Main");
        game.Step(30);
        PressJ(game);
        game.Step(3);  // held keys are not new presses: nothing in between
        PressJ(game);
        EXPECT_EQ(ShotNumbers(dir.path), (std::set<int>{2, 3})) << "a fresh install's first capture is 2";
        EXPECT_EQ(game.store().GetInt(ScreenShotManager::kNumberKey), 3);
        for (const auto& entry : fs::directory_iterator(dir.path))
            if (entry.path().extension() == ".png") {
                // Not a blank sky, not a black frame: tiles on a dark frame.
                const PictureStats stats = Measure(entry.path());
                EXPECT_GT(stats.notSky, 0.3) << entry.path();
                EXPECT_GT(stats.pale, 0.2) << entry.path();
                EXPECT_GT(stats.dark, 0.01) << entry.path();
                EXPECT_LT(stats.dark, 0.5) << entry.path();
            }
    }
    GameFixture next(dir.path.string(), TETHER_ASSETS_DIR, /*drawn=*/true);
    next.Load("Main");
    next.Step(5);
    PressJ(next);
    EXPECT_EQ(ShotNumbers(dir.path), (std::set<int>{2, 3, 4}));
}

// J held down in the window: the press and then the key's repeats, one a frame. Only the press asks
// for a capture (headless, where the capture is refused with its one log line).
TEST(ScreenShot, HoldingJCapturesOnce) {
    GameFixture game;
    game.Load("Main");
    game.Step(5);
    game.log.lines.clear();
    const ScreenMapping window = ScreenMapping::Fit({540, 960});
    for (int i = 0; i < 30; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_j;
        e.key.repeat = i == 0 ? 0 : 1;
        game.input().HandleSdlEvent(e, window);
        game.Step();
    }
    int captures = 0;
    for (const std::string& l : game.log.lines) captures += l.rfind("CaptureScreenShot", 0) == 0;
    EXPECT_EQ(captures, 1);
}

// Nothing drawn (headless), or a folder that cannot be written: one log line, no file, and the number
// stays where it was.
TEST(ScreenShot, NothingSavedLeavesTheNumberAlone) {
    struct Case {
        const char* name;
        bool drawn;
        std::string folder;  // empty: the data folder
    };
    TempDir dir;
    fs::path blocker = dir.path / "a_file";
    {
        std::FILE* f = std::fopen(blocker.string().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    const Case cases[] = {
        {"headless", false, ""},
        {"folder under a file", true, (blocker / "shots").string() + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.drawn && !kCanDraw) continue;  // said at the end
        GameFixture game(dir.path.string(), TETHER_ASSETS_DIR, c.drawn);
        game.Load("Main");
        auto* shots = game.world().Find("Developer Tools")->GetComponent<ScreenShotManager>();
        ASSERT_NE(shots, nullptr);
        if (!c.folder.empty()) shots->pathToYourFile = c.folder;
        game.store().SetInt(ScreenShotManager::kNumberKey, 7);
        game.log.lines.clear();
        PressJ(game);
        EXPECT_EQ(game.store().GetInt(ScreenShotManager::kNumberKey), 7);
        int lines = 0;
        for (const std::string& l : game.log.lines) lines += l.rfind("CaptureScreenShot", 0) == 0;
        EXPECT_EQ(lines, 1);
        EXPECT_TRUE(game.log.Contains("no screenshot saved"));
        EXPECT_TRUE(ShotNumbers(dir.path).empty());
    }
    if (!kCanDraw) GTEST_SKIP() << "only the headless case ran: " << kNoCanvas;
}

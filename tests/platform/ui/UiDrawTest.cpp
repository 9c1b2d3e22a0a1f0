// UI drawn through a real GL context (SDL's offscreen driver, no display), read back pixel by pixel
// where it matters. Skips, saying why, where no GL context can be made.
//
// Set TETHER_UI_CAPTURE_DIR to a folder to also get PNGs of the kit's screens there, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GameplayHud.h"
#include "platform/ui/Image.h"
#include "platform/ui/ShapeTextures.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiBuilder.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/WorldText.h"

namespace tether {
namespace {

// One pixel with its alpha dropped. The channels are ints although the frame holds bytes, so they
// can be subtracted and compared without wrapping.
struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance) {
    // The tolerance is inclusive and applies to each channel alone, not to a summed distance: with
    // tolerance 2, (2, 253, 0) is near (0, 255, 0) but (3, 255, 0) is not. A tolerance of 0 asks
    // for the exact colour.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    // Returning an AssertionResult rather than a bool lets EXPECT_TRUE print the pixel that was
    // read.
    return ::testing::AssertionFailure()
           << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b << ") is not within " << tolerance
           << " of (" << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// Fixture with a hidden window, a camera over a black background and one empty canvas of sorting
// order 0. A test changes the tree, calls Frame() to step the world and refill `pixels`, then
// reads colours with At() or CountBright(). Those two see the last frame read, so a change made
// after it does not show until the next Frame().
class UiDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WindowSettings settings;
        settings.hidden = true;
        std::string error;
        auto window = Window::Open(settings, &error);
        // GTEST_SKIP returns from SetUp, and the test body is then not run, so tests may use `rs`,
        // `ui` and `canvas` without null checks.
        if (!window)
            GTEST_SKIP() << "no GL window can be opened here (" << error << "): UI drawing is not tested";
        auto system = std::make_unique<RenderSystem>(std::move(window));
        // Has to be asked before the move below, which leaves `system` null. After that the world
        // holds the system and `rs` is a plain pointer into it.
        if (system->headless()) GTEST_SKIP() << "GL could not be set up here: UI drawing is not tested";
        rs = world.AddSystem(std::move(system));
        ui = UiSystem::Install(world, test::FontsFolder());
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        // Ten units up and pitched by 90 degrees, the camera looks straight down: a point on the y
        // axis below 10 lands at the screen centre, one above 10 is behind it. The world label
        // tests rest on this.
        cam->transform().SetPosition({0, 10, 0});
        cam->transform().SetRotation(EulerToQuat({90, 0, 0}));
        // The black background is what lets tests count lit pixels and read (0, 0, 0) as "nothing
        // drawn here".
        cam->AddComponent<Camera>()->clearColor = Color(0, 0, 0, 1);
        canvas = CreateCanvas(world, "Canvas", nullptr, 0);
    }
    // This event is static and so outlives the fixture's world. Clearing it here keeps handlers
    // added during one test from being called in a later one.
    void TearDown() override { UiFlowKit::OnGameScreenShown.Clear(); }

    void Frame() {
        world.Step(1.0 / 60);
        // A fatal assertion leaves only this function, so after a failed read the test itself goes
        // on, with whatever `pixels` then holds.
        ASSERT_TRUE(rs->ReadFrame(pixels));
    }
    Rgb At(int x, int y) const {
        // Callers count y upwards from the bottom, as the UI's rectangles do, while the rows in
        // `pixels` start at the top, four bytes to a pixel. On the 1080 x 1920 virtual screen
        // At(0, 0) therefore reads row 1919, byte 1919 * 1080 * 4 = 8290080. Nothing checks the
        // range: x and y must lie on the screen.
        const size_t i = (size_t(kVirtualScreenHeight - 1 - y) * kVirtualScreenWidth + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Pixels in [x0, x1) x [y0, y1) brighter than `level` on every channel.
    int CountBright(int x0, int y0, int x1, int y1, int level = 128) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb p = At(x, y);
                // The comparison is strict and the whole condition adds 0 or 1. Since every
                // channel must pass, a saturated red, green or blue counts as dark, and tests use
                // this to tell white text from coloured faces.
                n += p.r > level && p.g > level && p.b > level;
            }
        return n;
    }
    // Puts an image on the fixture's canvas with its lower left corner at `min`, in virtual pixels
    // from the canvas's lower left. With min (100, 100) and size (200, 200) it covers 100 to 300
    // on both axes.
    Image* Box(const char* name, Color color, ImageShape shape, Vec2 min, Vec2 size) {
        Image* image = CreateImage(world, name, &canvas->transform(), color, shape);
        RectOf(*image).Place({0, 0}, min, size);
        return image;
    }

    World world;
    RenderSystem* rs = nullptr;
    UiSystem* ui = nullptr;
    Canvas* canvas = nullptr;
    std::vector<uint8_t> pixels;
};

TEST_F(UiDrawTest, ImagesFillTheirRectanglesCutToTheirShapes) {
    Box("Plain", Color(1, 0, 0), ImageShape::Rectangle, {100, 100}, {200, 200});
    // The radius is half the height, so both ends are half circles; the left one is centred on
    // (440, 960). The probe at (345, 865) is about 134 pixels from that centre and so cut away,
    // the one at (345, 960) only 95 and so filled.
    Image* rounded = Box("Rounded", Color(0, 1, 0), ImageShape::RoundedRectangle, {340, 860}, {400, 200});
    rounded->cornerRadius = 100;
    // Centred on (540, 1500) with radius 100 and a 20 pixel outline, the ring covers distances 80
    // to 100. The probes at 90 and 70 pixels from the centre fall on the band and in the hole.
    Image* ring = Box("Ring", Color(0, 0, 1), ImageShape::Circle, {440, 1400}, {200, 200});
    ring->outlineWidth = 20;
    Box("Star", Color(1, 1, 0), ImageShape::Star, {700, 100}, {300, 300});
    Frame();

    EXPECT_TRUE(Near(At(200, 200), {255, 0, 0}, 0));
    EXPECT_TRUE(Near(At(101, 101), {255, 0, 0}, 0));
    EXPECT_TRUE(Near(At(98, 200), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(At(540, 960), {0, 255, 0}, 2));
    EXPECT_TRUE(Near(At(345, 865), {0, 0, 0}, 2)) << "the rounded corner is cut away";
    EXPECT_TRUE(Near(At(345, 960), {0, 255, 0}, 2)) << "the straight edge is not";
    EXPECT_TRUE(Near(At(540, 1500), {0, 0, 0}, 2)) << "a ring is empty inside";
    EXPECT_TRUE(Near(At(540 + 90, 1500), {0, 0, 255}, 2));
    EXPECT_TRUE(Near(At(540 + 70, 1500), {0, 0, 0}, 2));
    EXPECT_TRUE(Near(At(850, 250), {255, 255, 0}, 2)) << "the star's middle";
    EXPECT_TRUE(Near(At(850, 380), {255, 255, 0}, 8)) << "its top point";
    EXPECT_TRUE(Near(At(720, 380), {0, 0, 0}, 2)) << "beside the top point";
    // Children draw over their parents; later siblings over earlier ones.
    Image* cover = CreateImage(world, "Cover", &canvas->transform(), Color(1, 1, 1), ImageShape::Rectangle);
    RectOf(*cover).Place({0, 0}, {150, 150}, {20, 20});
    Frame();
    EXPECT_TRUE(Near(At(160, 160), {255, 255, 255}, 0));
}

// The draw order and the components each element draws with are kept between frames: every change of
// the tree, of switched-on components or of the canvases shows in the next frame.
TEST_F(UiDrawTest, EveryChangeOfTheTreeShowsInTheNextFrame) {
    Image* red = Box("Red", Color(1, 0, 0), ImageShape::Rectangle, {100, 100}, {200, 200});
    // Reads `pixels` at the time of the call, so each use after a Frame() sees the new picture.
    const auto redAt = [&] { return At(200, 200); };
    Frame();
    ASSERT_TRUE(Near(redAt(), {255, 0, 0}, 0));
    // The count with one image showing. Later steps compare against it to prove that an element
    // was left out, not merely hidden under another.
    const int drawn = ui->submittedCount();

    red->SetEnabled(false);
    Frame();
    EXPECT_TRUE(Near(redAt(), {0, 0, 0}, 0)) << "switched off";
    EXPECT_EQ(ui->submittedCount(), drawn - 1);
    Image* green = red->gameObject().AddComponent<Image>();
    green->color = Color(0, 1, 0);
    Frame();
    EXPECT_TRUE(Near(redAt(), {0, 255, 0}, 0)) << "a second image on the object, the first switched on";
    red->SetEnabled(true);
    Frame();
    EXPECT_TRUE(Near(redAt(), {255, 0, 0}, 0)) << "the first switched on draws again";
    world.Destroy(red);
    Frame();
    // The check comes two frames after Destroy, so it does not pin down whether the component is
    // already gone in the first of them.
    Frame();
    EXPECT_TRUE(Near(redAt(), {0, 255, 0}, 0)) << "the first destroyed";

    // A canvas drawn over this one by its sorting order; switched off; its element moved under ours.
    Canvas* top = CreateCanvas(world, "Top", nullptr, 5);
    Image* blue = CreateImage(world, "Blue", &top->transform(), Color(0, 0, 1), ImageShape::Rectangle);
    RectOf(*blue).Place({0, 0}, {150, 150}, {20, 20});
    Frame();
    EXPECT_TRUE(Near(At(160, 160), {0, 0, 255}, 0)) << "a canvas made";
    // The first canvas has order 0, so going from 5 to -5 moves this one from above it to below,
    // and the green image covers the blue one.
    top->sortingOrder = -5;
    Frame();
    EXPECT_TRUE(Near(At(160, 160), {0, 255, 0}, 0)) << "now drawn first";
    top->SetEnabled(false);
    Frame();
    EXPECT_TRUE(Near(At(160, 160), {0, 255, 0}, 0));
    // Equal to the first count because the green image now stands where the red one did.
    EXPECT_EQ(ui->submittedCount(), drawn) << "a canvas switched off draws nothing";
    // With false the element keeps its local placement, which now counts from the green
    // rectangle's corner at (100, 100): blue moves from 150..170 to 250..270, and the probe
    // follows to (260, 260). It also leaves the switched-off canvas, which is why it shows again.
    blue->transform().SetParent(&green->transform(), false);
    Frame();
    EXPECT_TRUE(Near(At(160 + 100, 160 + 100), {0, 0, 255}, 0)) << "reparented under the green element";
    green->gameObject().SetActive(false);
    Frame();
    // Black, not green, so parent and child have both gone.
    EXPECT_TRUE(Near(At(260, 260), {0, 0, 0}, 0)) << "an object deactivated, with its children";
    green->gameObject().SetActive(true);
    Frame();
    EXPECT_TRUE(Near(At(260, 260), {0, 0, 255}, 0));
}

TEST_F(UiDrawTest, ALabelOnAButtonIsDrawnAndRasterisedOnlyWhenItChanges) {
    Button* button = CreateButton(world, "Go", &canvas->transform(), "GO", Color(0, 0, 0.8f), Color::White(),
                                  {400, 200}, 120);
    RectOf(*button).Place({0, 0}, {340, 860}, {400, 200});
    Text* label = button->transform().GetChild(0)->gameObject().GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    Frame();
    // Level 200 alone would let the face's blue of 0.8 * 255 = 204 pass, but its red and green are
    // 0, so only the label's pixels count.
    const int lit = CountBright(340, 860, 740, 1060, 200);
    EXPECT_GT(lit, 1500) << "the label's glyphs are white on the button";
    EXPECT_TRUE(Near(At(360, 960), {0, 0, 204}, 2)) << "the button's face left of the text";
    EXPECT_EQ(CountBright(0, 0, 1080, 850, 100) + CountBright(0, 1070, 1080, 1920, 100), 0)
        << "nothing else drawn";
    for (int i = 0; i < 5; ++i) {
        // Setting the same text must not count as a change: six frames in all leave the raster
        // count, which is cumulative, at 1.
        label->SetText("GO");
        Frame();
    }
    EXPECT_EQ(label->raster().rasterCount(), 1);
    label->SetText("GO!");
    Frame();
    EXPECT_EQ(label->raster().rasterCount(), 2);
    EXPECT_GT(label->raster().width(), 0);
    // A colour change needs no new raster.
    label->color = Color(1, 0, 0);
    Frame();
    EXPECT_EQ(label->raster().rasterCount(), 2);
    // Pure red glyphs fail the test on green and blue, so a count of zero shows that the new
    // colour reached the screen although the raster was reused.
    EXPECT_EQ(CountBright(340, 860, 740, 1060, 200), 0);
}

// A GL context that lost everything (a browser's WebGL context lost and restored): once the device is
// rebuilt, labels and shape masks go up again and the next frame is the picture it was.
TEST_F(UiDrawTest, AfterTheDeviceIsRebuiltLabelsAndShapesAreUploadedAgain) {
    Button* button = CreateButton(world, "Go", &canvas->transform(), "GO", Color(0, 0, 0.8f), Color::White(),
                                  {400, 200}, 120);
    RectOf(*button).Place({0, 0}, {340, 860}, {400, 200});
    Image* ring = Box("Ring", Color(0, 1, 0), ImageShape::Circle, {440, 1400}, {200, 200});
    ring->outlineWidth = 20;
    Text* label = button->transform().GetChild(0)->gameObject().GetComponent<Text>();
    ASSERT_NE(label, nullptr);
    Frame();
    // With nothing changed, this frame must look like the one before; the picture kept for
    // comparison is that of a settled scene.
    Frame();
    const std::vector<uint8_t> before = pixels;
    ASSERT_GT(CountBright(340, 860, 740, 1060, 200), 1500) << "the label is drawn to begin with";
    ASSERT_EQ(label->raster().rasterCount(), 1);

    ASSERT_TRUE(rs->RebuildDevice());
    Frame();
    EXPECT_TRUE(rs->stats().drawn) << "the first frame after a rebuild is drawn";
    EXPECT_EQ(label->raster().rasterCount(), 2) << "the label's pixels went with the old device";
    EXPECT_TRUE(pixels == before) << "the same picture as before the context was lost";
    // Nothing changed since the last frame, so the renderer does not draw this one, yet Frame()
    // still reads a picture back. `stats().drawn` tells the two cases apart.
    Frame();
    EXPECT_FALSE(rs->stats().drawn) << "and then still frames again";
    EXPECT_EQ(label->raster().rasterCount(), 2);
}

TEST_F(UiDrawTest, TextIsAlignedInItsRectangle) {
    struct Case {
        TextAlignment alignment;
        int column, row;  // thirds of the rectangle where the glyphs must be
    };
    Text* text =
        CreateText(world, "T", &canvas->transform(), "Ab", 80, Color::White(), TextAlignment::Center);
    RectOf(*text).Place({0, 0}, {90, 660}, {900, 600});
    // The last case has different column and row numbers, so swapped axes would be caught, which
    // the three on the diagonal cannot do.
    for (Case c : {Case{TextAlignment::TopLeft, 0, 0}, Case{TextAlignment::Center, 1, 1},
                   Case{TextAlignment::BottomRight, 2, 2}, Case{TextAlignment::Right, 2, 1}}) {
        text->alignment = c.alignment;
        Frame();
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row) {
                // Row 0 is the top third while y grows upwards, hence 2 - row: row 0 starts at 660
                // + 2 * 200 = 1060, row 2 at 660. The text is small enough to fit in one 300 x 200
                // cell, so the other eight must be empty.
                const int x0 = 90 + col * 300, y0 = 660 + (2 - row) * 200;
                const int n = CountBright(x0, y0, x0 + 300, y0 + 200);
                if (col == c.column && row == c.row)
                    EXPECT_GT(n, 300) << "alignment " << int(c.alignment);
                else
                    EXPECT_EQ(n, 0) << "alignment " << int(c.alignment) << " cell " << col << "," << row;
            }
    }
}

// A 540 x 960 window shows the virtual screen at half size: labels are rasterised at half their font
// size and drawn where and as large as before; a capture (the virtual screen's full size) gets them
// at full size for its frame.
TEST_F(UiDrawTest, TextIsRasterisedAtTheWindowsScaleAndAtFullSizeForACapture) {
    int w = 0, h = 0;
    rs->window()->GetDrawableSize(w, h);
    if (w != 540 || h != 960) GTEST_SKIP() << "the window is " << w << " x " << h << ", not 540 x 960";
    EXPECT_FLOAT_EQ(rs->RasterScale(), 0.5f);
    Text* text =
        CreateText(world, "T", &canvas->transform(), "Wide text", 100, Color::White(), TextAlignment::Center);
    RectOf(*text).Place({0, 0}, {40, 760}, {1000, 400});
    // Columns of the glyphs: the drawn width in virtual pixels.
    auto drawnColumns = [&] {
        // Starts out inverted, so the first lit column sets both ends. If no column is lit the
        // result stays (1080, -1).
        int left = 1080, right = -1;
        for (int x = 0; x < 1080; ++x)
            if (CountBright(x, 760, x + 1, 1160) > 0) left = std::min(left, x), right = x;
        return std::pair{left, right};
    };
    Frame();
    const int halfHeight = text->raster().height();
    const auto half = drawnColumns();
    ASSERT_GT(halfHeight, 0);

    const std::string file = ::testing::TempDir() + "/tether_raster_scale.png";
    rs->RequestCapture(file);
    // The scale changes as soon as a capture is asked for, before the frame that takes it, so that
    // frame's labels are already rasterised at full size.
    EXPECT_FLOAT_EQ(rs->RasterScale(), 1.0f);
    Frame();
    // Rounding the line height by one pixel at half size becomes two when doubled, hence the
    // tolerance. The columns below get 3, as one window pixel covers two virtual ones.
    EXPECT_NEAR(text->raster().height(), 2 * halfHeight, 2) << "rasterised at full size for the capture";
    const auto full = drawnColumns();
    EXPECT_NEAR(full.first, half.first, 3);
    EXPECT_NEAR(full.second, half.second, 3);

    Frame();
    EXPECT_EQ(text->raster().height(), halfHeight) << "and at the window's scale again after it";
    std::remove(file.c_str());
}

TEST_F(UiDrawTest, AWorldLabelIsDrawnWhereTheCameraSeesItsObject) {
    GameObject* base = world.CreateObject("Base");
    base->transform().SetPosition({0, 1, 0});
    WorldText* label = base->AddComponent<WorldText>();
    label->SetNumber(12);
    label->fontSize = 100;
    GameObject* behind = world.CreateObject("Behind");
    // Above the camera at height 10, and on its axis: if the depth were ignored, this text would
    // also land at the screen centre.
    behind->transform().SetPosition({0, 20, 0});
    behind->AddComponent<WorldText>()->SetText("HIDDEN");
    Frame();
    EXPECT_GT(CountBright(440, 880, 640, 1040, 200), 500) << "the label around the screen centre";
    EXPECT_EQ(CountBright(0, 0, 1080, 860) + CountBright(0, 1060, 1080, 1920), 0);
    EXPECT_EQ(label->raster().rasterCount(), 1);
    EXPECT_EQ(behind->GetComponent<WorldText>()->raster().rasterCount(), 0)
        << "behind the camera: not rasterised";
}

// A label lying in the scene on a plate: the pill is drawn under the text, around it, and nowhere else.
TEST_F(UiDrawTest, APlacedWorldLabelLiesOnItsPlate) {
    GameObject* base = world.CreateObject("Base");
    // The same rotation as the camera's, so the label, which no longer turns by itself, lies flat
    // and is seen face on.
    base->transform().SetPositionAndRotation({0, 1, 0}, EulerToQuat({90, 0, 0}));
    WorldText* label = base->AddComponent<WorldText>();
    label->SetNumber(8);
    label->faceCamera = false;
    label->fontSize = 64;
    label->worldHeight = 1.0f;
    // Counts pixels within 8 of one colour on each channel. CountBright cannot find the plate,
    // since red has no green or blue.
    auto count = [&](int x0, int y0, int x1, int y1, Rgb c) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb p = At(x, y);
                n += std::abs(p.r - c.r) <= 8 && std::abs(p.g - c.g) <= 8 && std::abs(p.b - c.b) <= 8;
            }
        return n;
    };
    Frame();
    const int textAlone = CountBright(0, 0, 1080, 1920, 200);
    EXPECT_GT(textAlone, 200);
    EXPECT_EQ(count(0, 0, 1080, 1920, {255, 0, 0}), 0);
    label->plate = Color(1, 0, 0, 1);
    Frame();
    // The counts can match exactly: red adds no green or blue, so a glyph's soft edge has the same
    // lowest channel over the plate as over black.
    EXPECT_EQ(CountBright(0, 0, 1080, 1920, 200), textAlone) << "the text is drawn over its plate";
    const int plate = count(340, 760, 740, 1160, {255, 0, 0});
    EXPECT_GT(plate, 4 * textAlone) << "a pill around the one digit";
    // The whole screen holds as much red as the 400 pixel square around the centre, so none lies
    // outside it. The two probes below check that the pill does not reach the square's top or
    // bottom either.
    EXPECT_EQ(count(0, 0, 1080, 1920, {255, 0, 0}), plate) << "only there";
    EXPECT_TRUE(Near(At(540, 1160), {0, 0, 0}, 2));
    EXPECT_TRUE(Near(At(540, 760), {0, 0, 0}, 2));
}

TEST_F(UiDrawTest, ShapeMasksAreSharedAndReleasedWhenUnused) {
    ShapeTextures masks;
    // The last argument is the frame in which the mask is used; Evict() measures a mask's age from
    // the latest one given.
    const Texture* a = masks.Get(*rs, ImageShape::Star, {100, 100}, 0, 0, 1);
    const Texture* b = masks.Get(*rs, ImageShape::Star, {100.2f, 99.8f}, 0, 0, 1);  // the same whole pixels
    const Texture* c = masks.Get(*rs, ImageShape::Circle, {100, 100}, 0, 0, 1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->width(), 100);
    EXPECT_EQ(masks.size(), 2u);
    // An empty side gives null and stores no entry: the size is still 2 after the first Evict().
    EXPECT_EQ(masks.Get(*rs, ImageShape::Star, {0, 40}, 0, 0, 1), nullptr) << "nothing to draw";
    masks.Get(*rs, ImageShape::Circle, {100, 100}, 0, 0, 200);  // still in use
    // The star was last used in frame 1, so its age here is exactly kEvictAfterFrames, which is
    // still kept. One frame more and it goes, while the circle, used in frame 200, stays.
    masks.Evict(1 + ShapeTextures::kEvictAfterFrames);
    EXPECT_EQ(masks.size(), 2u);
    masks.Evict(2 + ShapeTextures::kEvictAfterFrames);
    EXPECT_EQ(masks.size(), 1u);
    EXPECT_NE(masks.Get(*rs, ImageShape::Circle, {100, 100}, 0, 0, 201), nullptr);
}

TEST_F(UiDrawTest, TheKitsScreensDraw) {
    Camera::Main(world)->clearColor = Color(0.19f, 0.3f, 0.47f, 1);  // a board-like backdrop
    world.CreateObject("UiKit")->AddComponent<UiFlowKit>();
    BuildGameplayHud(world).movesText->SetNumber(12);
    // The kit and the HUD get one frame before the instance is looked up and the first capture is
    // asked for.
    Frame();
    UiFlowKit* kit = UiFlowKit::Instance();
    ASSERT_NE(kit, nullptr);
    const char* dir = std::getenv("TETHER_UI_CAPTURE_DIR");
    // A capture is taken by the next frame, so each request stands after the change it should show
    // and before Frame(). Without the environment variable no file is written and the checks run
    // just the same.
    if (dir) rs->RequestCapture(std::string(dir) + "/game_screen.png");
    Frame();
    // The coin purse's coin is gold, top-right.
    const Vec2 coin = test::ScreenCenter(
        kit->coinsLabel()->transform().parent()->GetChild(0)->gameObject().GetComponent<Image>());
    EXPECT_TRUE(Near(At(int(coin.x), int(coin.y)), {255, 199, 41}, 3));
    // Two stars earned: star(0) is filled and star(2), the third, stays empty.
    UiFlowKit::RequestLevelComplete(2);
    UiFlowKit::AddCoins(50);
    if (dir) rs->RequestCapture(std::string(dir) + "/level_complete.png");
    Frame();
    const Vec2 first = test::ScreenCenter(kit->star(0));
    const Vec2 last = test::ScreenCenter(kit->star(2));
    EXPECT_TRUE(Near(At(int(first.x), int(first.y)), {255, 199, 41}, 3)) << "a filled star";
    EXPECT_TRUE(Near(At(int(last.x), int(last.y)), {214, 219, 232}, 3)) << "an empty star";
    ui->settings().SetSoundOn(false);
    kit->ShowGameScreen();
    if (dir) rs->RequestCapture(std::string(dir) + "/sound_off.png");
    Frame();
    const Vec2 sound = test::ScreenCenter(kit->soundToggle());
    // Off the centre, to the right and down, along the strike; the wide tolerance allows for
    // blending at this spot.
    EXPECT_TRUE(Near(At(int(sound.x) + 30, int(sound.y) - 30), {238, 69, 69}, 40))
        << "the strike through the toggle";
    UiFlowKit::RequestGameOver();
    if (dir) rs->RequestCapture(std::string(dir) + "/game_over.png");
    Frame();
    const Vec2 retry = test::ScreenCenter(kit->retryButton());
    // The probe is 230 pixels left of the centre, to read the face beside the label and not a
    // glyph.
    EXPECT_TRUE(Near(At(int(retry.x) - 230, int(retry.y)), {189, 71, 8}, 3)) << "the retry button's face";
}

}  // namespace
}  // namespace tether

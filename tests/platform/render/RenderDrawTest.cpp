// Drawing through a real GL context (SDL's offscreen driver, no display): known scenes read back pixel
// by pixel where it matters. Skips, saying why, where no GL context can be made.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/DirectionalLight.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"
#include "platform/render/RenderSystem.h"
#include "support/PngFile.h"

namespace tether {
namespace {

// Draws small scenes through a real render system and judges the result by the colours read back
// and by the draw statistics. The fixture opens a hidden window, hands it to a render system
// inside a world, and places a camera looking straight down. A typical test adds boxes, lines or
// overlay quads, steps the world through Frame, which fills a shared pixel buffer, and then
// samples that buffer by screen or world position. Samples therefore describe the last frame read,
// and overlay quads and capture requests must be submitted before the step that should show them.
// Two tests at the end use no fixture and cover the render system without a window.
struct Rgb {
    int r, g, b;
};

::testing::AssertionResult Near(Rgb actual, Rgb expected, int tolerance) {
    // The three channels are judged separately and the limit itself passes: with expected 128 and
    // tolerance 2, 126 and 130 pass while 131 fails. Tolerance 0 demands the exact colour.
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") is not within " << tolerance << " of (" << expected.r << ", "
                                         << expected.g << ", " << expected.b << ")";
}

// A skip in SetUp keeps the test body from running, so the tests may use rs and camera without
// null checks.
class GlSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        WindowSettings settings;
        settings.hidden = true;
        std::string error;
        // Null means no window could be made, for instance on a machine without a usable video
        // driver; the reason goes into the skip message.
        auto window = Window::Open(settings, &error);
        if (!window) GTEST_SKIP() << "no GL window can be opened here (" << error << "): drawing is not tested";
        auto system = std::make_unique<RenderSystem>(std::move(window));
        // A window alone is not enough: a system that fell back to headless has no pixels to read,
        // so the test is skipped here as well.
        if (system->headless()) GTEST_SKIP() << "GL could not be set up here: drawing is not tested";
        // The world takes ownership; rs is a plain pointer into it and is needed for the materials
        // added below.
        rs = world.AddSystem(std::move(system));
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag("MainCamera");
        cam->transform().SetPosition({0, 10, 0});
        // Pitching by 90 degrees turns the view down the y axis, so x and z span the picture and a
        // higher y is nearer to the camera. The origin lands in the middle of the screen, at (540,
        // 960).
        cam->transform().SetRotation(EulerToQuat({90, 0, 0}));
        camera = cam->AddComponent<Camera>();
        // Opaque black gives undrawn pixels the exact value (0, 0, 0), which lets the tests check
        // empty places with tolerance 0.
        camera->clearColor = Color(0, 0, 0, 1);
        // Unlit colours reach the screen without any lighting term, so tests that are not about
        // light can expect full 255 channels.
        unlitRed = rs->materials().Add(Material("Red", Color(1, 0, 0, 1), ShaderKind::Unlit));
        unlitBlue = rs->materials().Add(Material("Blue", Color(0, 0, 1, 1), ShaderKind::Unlit));
    }

    // The position is the box's centre. With the default height of 1 a box at the origin has its
    // top face at y = 0.5, which is why the probes below use that height.
    MeshRenderer* Box(const char* name, Vec3 at, std::shared_ptr<Material> material, Vec3 size = {2, 1, 2}) {
        GameObject* o = world.CreateObject(name);
        o->transform().SetPosition(at);
        auto* r = o->AddComponent<MeshRenderer>();
        r->shape.kind = MeshKind::Box;
        r->shape.size = size;
        r->SetSharedMaterial(std::move(material));
        return r;
    }

    // Returns void because ASSERT_TRUE can only be used in such a function. Stepping comes first:
    // the read-back returns the picture that the step left behind.
    void Frame() {
        world.Step(1.0 / 60);
        ASSERT_TRUE(rs->ReadFrame(pixels));
    }
    // Virtual screen coordinates: origin bottom-left.
    Rgb At(int x, int y) const {
        // The buffer holds the top row first with four bytes per pixel, while y counts from the
        // bottom, so the row is flipped. At(5, 5) reads row 1920 - 1 - 5 = 1914, at byte (1914 *
        // 1080 + 5) * 4 = 8268500. There is no range check: x must stay below 1080 and y below
        // 1920.
        size_t i = (size_t(kVirtualScreenHeight - 1 - y) * kVirtualScreenWidth + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Projects with the camera's present pose, so the camera must not have moved since the frame
    // was read. The fraction is cut off, which picks the pixel that contains the point, and the
    // point must project onto the screen.
    Rgb AtWorld(Vec3 p) const {
        Vec3 s = camera->WorldToScreenPoint(p);
        return At(int(s.x), int(s.y));
    }

    // Owns the render system and the camera's object, so the two raw pointers below live as long
    // as it does.
    World world;
    RenderSystem* rs = nullptr;
    Camera* camera = nullptr;
    std::shared_ptr<Material> unlitRed, unlitBlue;
    std::vector<uint8_t> pixels;
};

TEST_F(GlSceneTest, ALitRedBoxAtTheCentreIsRedAndOnlyThere) {
    Box("Box", {0, 0, 0}, rs->materials().Add(Material("LitRed", Color(1, 0, 0, 1))));
    Frame();
    Rgb centre = At(540, 960);
    // The exact shade depends on the default lighting, as the scene has no light of its own, so
    // this asks for a clearly red pixel and not for a fixed value.
    EXPECT_GT(centre.r, 200);
    EXPECT_LT(centre.g, 20);
    EXPECT_LT(centre.b, 20);
    EXPECT_TRUE(Near(At(540 + 250, 960), {0, 0, 0}, 0)) << "right of the box is the clear colour";
    EXPECT_TRUE(Near(At(5, 5), {0, 0, 0}, 0));
    EXPECT_EQ(rs->stats().meshes, 1);
}

TEST_F(GlSceneTest, LitFacesFollowTheLightsDirectionIntensityAndAmbient) {
    // A white lit box seen from above: its top face (normal +y) gets ambient + light * wrap^2, where
    // wrap = (n . -direction) / 2 + 1/2.
    Box("Box", {0, 0, 0}, rs->materials().Add(Material("White", Color(0.5f, 0.5f, 0.5f, 1))));
    GameObject* lightObject = world.CreateObject("Sun");
    auto* light = lightObject->AddComponent<DirectionalLight>();
    light->ambientColor = Color(0.2f, 0.1f, 0.0f, 1);
    struct Case {
        const char* name;
        Vec3 euler;
        float intensity;
        float wrap;
    };
    // With the normal pointing up, n . -direction is 1 for light from straight above, 0 from the
    // side and -1 from below, which gives wraps of 1, 0.5 and 0. The last case keeps the wrap at 1
    // and halves the intensity, so the two factors are tested apart.
    const Case cases[] = {
        {"straight down", {90, 0, 0}, 1.0f, 1.0f},
        {"from the side", {0, 90, 0}, 1.0f, 0.5f},
        {"from below", {-90, 0, 0}, 1.0f, 0.0f},
        {"straight down, dimmed", {90, 0, 0}, 0.5f, 1.0f},
    };
    for (const Case& c : cases) {
        lightObject->transform().SetRotation(EulerToQuat(c.euler));
        light->intensity = c.intensity;
        Frame();
        // From the side k = 1 * 0.5 * 0.5 = 0.25, so red is 0.5 * (0.2 + 0.25) * 255 = 57, green
        // 45 and blue 32. From below k is 0 and just the ambient part remains: 26, 13 and 0.
        float k = c.intensity * c.wrap * c.wrap;
        Rgb expected{int(std::lround(0.5f * (0.2f + k) * 255)), int(std::lround(0.5f * (0.1f + k) * 255)),
                     int(std::lround(0.5f * k * 255))};
        EXPECT_TRUE(Near(At(540, 960), expected, 2)) << c.name;
    }
    // Without a light the system's default lighting applies.
    world.Destroy(lightObject);
    world.Step(1.0 / 60);  // the destruction takes effect at the end of this frame
    // Straight down at full intensity with no ambient makes the wrap 1, so the grey box reads 0.5
    // * 255 = 127.5, rounded to 128.
    rs->defaultLighting().direction = {0, -1, 0};
    rs->defaultLighting().ambient = Color(0, 0, 0, 1);
    rs->defaultLighting().intensity = 1;
    Frame();
    EXPECT_TRUE(Near(At(540, 960), {128, 128, 128}, 2));
}

TEST_F(GlSceneTest, TintingOneRenderersOwnMaterialLeavesTheSharedOneOnTheOther) {
    MeshRenderer* left = Box("Left", {-2, 0, 0}, unlitBlue, {1, 1, 1});
    Box("Right", {2, 0, 0}, unlitBlue, {1, 1, 1});
    // Asking for material() gives this renderer a material of its own to change; the checks below
    // show that the shared one, and the other box with it, keep their blue.
    left->material().SetColor("_BaseColor", Color(1, 0, 0, 1));
    Frame();
    EXPECT_TRUE(Near(AtWorld({-2, 0.5f, 0}), {255, 0, 0}, 1));
    EXPECT_TRUE(Near(AtWorld({2, 0.5f, 0}), {0, 0, 255}, 1));
    EXPECT_EQ(unlitBlue->color(), Color(0, 0, 1, 1));
}

TEST_F(GlSceneTest, SwitchedOffAndInactiveRenderersAreNotDrawn) {
    MeshRenderer* off = Box("Off", {-2, 0, 0}, unlitRed, {1, 1, 1});
    MeshRenderer* hidden = Box("Hidden", {2, 0, 0}, unlitRed, {1, 1, 1});
    Frame();
    // Proves that the box is visible at this point before it is switched off; otherwise a black
    // pixel later could simply mean a wrong probe position.
    ASSERT_TRUE(Near(AtWorld({-2, 0.5f, 0}), {255, 0, 0}, 1));
    off->SetEnabled(false);
    // The second box goes dark by another route: its whole object is made inactive, while its
    // renderer stays enabled.
    hidden->gameObject().SetActive(false);
    Frame();
    EXPECT_TRUE(Near(AtWorld({-2, 0.5f, 0}), {0, 0, 0}, 0));
    EXPECT_TRUE(Near(AtWorld({2, 0.5f, 0}), {0, 0, 0}, 0));
    off->SetEnabled(true);
    Frame();
    EXPECT_TRUE(Near(AtWorld({-2, 0.5f, 0}), {255, 0, 0}, 1));
}

TEST_F(GlSceneTest, FadedColoursBlendWithWhatIsBehindBackToFront) {
    // An opaque red floor, a half-faded green layer above it and a half-faded blue layer above that.
    // Back to front gives ((red * .5 + green * .5) * .5 + blue * .5); the other order would differ.
    for (bool nearFirst : {false, true}) {
        // The scene is the same in both passes and just the creation order differs, so a result
        // that followed creation order instead of depth would fail one of them.
        SCOPED_TRACE(nearFirst ? "near layer created first" : "far layer created first");
        auto green = std::make_shared<Material>("Green", Color(0, 1, 0, 0.5f), ShaderKind::Unlit);
        auto blue = std::make_shared<Material>("FadedBlue", Color(0, 0, 1, 0.5f), ShaderKind::Unlit);
        std::vector<GameObject*> made;
        if (nearFirst) made.push_back(&Box("Near", {0, 2, 0}, blue, {3, 0.1f, 3})->gameObject());
        made.push_back(&Box("Far", {0, 1, 0}, green, {3, 0.1f, 3})->gameObject());
        if (!nearFirst) made.push_back(&Box("Near", {0, 2, 0}, blue, {3, 0.1f, 3})->gameObject());
        made.push_back(&Box("Floor", {0, 0, 0}, unlitRed, {5, 0.1f, 5})->gameObject());
        Frame();
        // Red and green mix to (0.5, 0.5, 0), and blue over that gives (0.25, 0.25, 0.5), or (64,
        // 64, 128). Blending the blue layer first would give (64, 128, 64).
        EXPECT_TRUE(Near(At(540, 960), {64, 64, 128}, 3));
        // Beside both layers the floor shows unblended.
        EXPECT_TRUE(Near(AtWorld({2.2f, 0.05f, 0}), {255, 0, 0}, 1));
        // The layers must be gone before the next pass, or they would blend with its own; the step
        // after the loop makes the destruction take effect.
        for (GameObject* o : made) world.Destroy(o);
        world.Step(1.0 / 60);
    }
}

TEST_F(GlSceneTest, LineRendererDrawsAFlatRibbonAlongItsPositions) {
    GameObject* o = world.CreateObject("Line");
    auto* line = o->AddComponent<LineRenderer>();
    line->SetSharedMaterial(unlitBlue);
    line->width = 0.5f;
    // An L-shaped path: one leg along z = -3, then one along x = 0. The probe at (-1.5, 0, 0) lies
    // in the open corner, away from both legs.
    std::vector<Vec3> pts = {{-3, 0, -3}, {0, 0, -3}, {0, 0, 3}};
    line->SetPositions(pts);
    Frame();
    EXPECT_TRUE(Near(AtWorld({-1.5f, 0, -3}), {0, 0, 255}, 1));
    EXPECT_TRUE(Near(AtWorld({0, 0, 1.5f}), {0, 0, 255}, 1));
    // A width of 0.5 reaches 0.25 to either side of the path: this point is 0.2 away from the
    // first leg, the next one 0.5.
    EXPECT_TRUE(Near(AtWorld({0, 0, -3.2f}), {0, 0, 255}, 1)) << "inside the half width";
    EXPECT_TRUE(Near(AtWorld({0, 0, -3.5f}), {0, 0, 0}, 0)) << "outside the half width";
    EXPECT_TRUE(Near(AtWorld({-1.5f, 0, 0}), {0, 0, 0}, 0));
    // The line colour turns red through its own material, the shared one stays blue.
    line->material().SetColor("_BaseColor", Color(1, 0, 0, 1));
    Frame();
    EXPECT_TRUE(Near(AtWorld({-1.5f, 0, -3}), {255, 0, 0}, 1));
    EXPECT_EQ(unlitBlue->color(), Color(0, 0, 1, 1));
}

TEST_F(GlSceneTest, ParticlesDrawInTheirStartColour) {
    GameObject* o = world.CreateObject("Burst");
    auto* p = o->AddComponent<ParticleEffect>();
    // Without speed the particles stay where they start, so size 1 is enough to cover the pixel at
    // the centre.
    p->speed = 0;
    p->size = 1;
    p->count = 4;
    p->SetStartColor(Color(1, 0, 1, 1));
    Frame();
    // Adding the effect draws nothing by itself; the particles appear after Play and are gone in
    // the frame after Stop.
    EXPECT_TRUE(Near(At(540, 960), {0, 0, 0}, 0));
    p->Play();
    Frame();
    EXPECT_TRUE(Near(At(540, 960), {255, 0, 255}, 1));
    EXPECT_EQ(rs->stats().particles, 4);
    p->Stop();
    Frame();
    EXPECT_TRUE(Near(At(540, 960), {0, 0, 0}, 0));
}

TEST_F(GlSceneTest, OverlayQuadsDrawOnTopWithTheirTextureTheRightWayUp) {
    Box("Box", {0, 0, 0}, unlitBlue, {20, 1, 20});  // fills the screen behind the overlay
    // 2 x 2 texture, rows top first: red, green / blue, white.
    const uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Texture texture;
    ASSERT_TRUE(rs->device()->UploadTexture(texture, 2, 2, texels));
    // The quad is 200 pixels wide for 2 texels, so a texel covers 100 pixels and the texel centres
    // fall at 150 and 250, where the probes sit. Screen y grows upwards, so y = 250 shows the top
    // row of the texture. White as tint leaves the texels as they are.
    rs->SubmitOverlayRect({100, 100}, {300, 300}, Color::White(), &texture);
    rs->SubmitOverlayRect({400, 100}, {500, 200}, Color(1, 1, 0, 0.5f));
    Frame();
    // Sampling is filtered: a pixel centre half a pixel off a texel centre picks up a trace of its
    // neighbour.
    EXPECT_TRUE(Near(At(150, 250), {255, 0, 0}, 4)) << "top-left texel at the top-left";
    EXPECT_TRUE(Near(At(250, 250), {0, 255, 0}, 4));
    EXPECT_TRUE(Near(At(150, 150), {0, 0, 255}, 4));
    EXPECT_TRUE(Near(At(250, 150), {255, 255, 255}, 4));
    // Yellow (1, 1, 0) at half alpha over blue (0, 0, 1) gives 0.5 in all three channels, which is
    // 128.
    EXPECT_TRUE(Near(At(450, 150), {128, 128, 128}, 2)) << "half-faded yellow over blue";
    EXPECT_EQ(rs->stats().overlayQuads, 2);
    // Submissions last one frame.
    Frame();
    // Nothing was submitted for this frame, so the blue box shows where the red texel was.
    EXPECT_TRUE(Near(At(150, 250), {0, 0, 255}, 1));
}

TEST_F(GlSceneTest, CaptureSavesTheVirtualScreenAsAPngTopRowFirst) {
    Box("Box", {0, 0, 0}, unlitRed);
    rs->SubmitOverlayRect({0, 1820}, {100, 1920}, Color(0, 1, 0, 1));  // top-left corner
    std::string dir =
        (std::filesystem::temp_directory_path() / ("tether_render_capture_" + std::to_string(getpid())))
            .string();
    // Starting without the directory also tests that the capture creates the missing folders in
    // its path. The process id in the name keeps parallel runs apart.
    std::filesystem::remove_all(dir);
    std::string path = dir + "/shots/frame.png";
    RecordingLogSink log;
    // The request is just noted here; the file is written during the next step, so the log sink
    // has to exist before that.
    rs->RequestCapture(path);
    Frame();
    EXPECT_TRUE(log.Contains("Screen captured: " + path));
    const test::PngFile image = test::PngFile::Load(path);
    ASSERT_TRUE(image) << image.error;
    ASSERT_EQ(image.width, 1080);
    ASSERT_EQ(image.height, 1920);
    // Takes rows counted from the top, unlike At. The overlay at y 1820 to 1920 fills rows 0 to
    // 99, so row 50 is inside it and row 1870 is near the bottom of the screen.
    auto px = [&](int x, int row) {
        const uint8_t* p = image.At(x, row);
        return Rgb{p[0], p[1], p[2]};
    };
    EXPECT_TRUE(Near(px(50, 50), {0, 255, 0}, 1)) << "the top-left overlay is in the first rows";
    EXPECT_TRUE(Near(px(50, 1870), {0, 0, 0}, 0)) << "and not in the last ones";
    EXPECT_TRUE(Near(px(540, 960), {255, 0, 0}, 1));
    Texture texture;
    // Loading the file through the render system itself closes the circle: a capture is an image
    // the engine can read back.
    ASSERT_TRUE(rs->LoadTexture(texture, path));
    EXPECT_EQ(texture.width(), 1080);
    EXPECT_EQ(texture.height(), 1920);
    // One request, one file: the next frame writes nothing new.
    std::filesystem::remove(path);
    Frame();
    EXPECT_FALSE(std::filesystem::exists(path));
    std::filesystem::remove_all(dir);
}

TEST_F(GlSceneTest, CaptureToAnUnwritablePathIsLoggedNotFatal) {
    RecordingLogSink log;
    rs->RequestCapture("/proc/tether-no-such-place/shot.png");
    Frame();
    EXPECT_TRUE(log.Contains("Screen capture failed: /proc/tether-no-such-place/shot.png"));
    // A device that takes no bytes: the file opens, the writing fails, and that is no capture.
    if (!std::filesystem::exists("/dev/full")) return;
    rs->RequestCapture("/dev/full");
    Frame();
    EXPECT_TRUE(log.Contains("Screen capture failed: /dev/full: No space left on device"));
    EXPECT_FALSE(log.Contains("Screen captured: /dev/full"));
    // Cleaning up after a failed write must not delete the target, which here is a device and not
    // a half-written file.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A frame is drawn again only when one of its inputs changed; read-back still gives the frame shown.
TEST_F(GlSceneTest, AStillFrameIsNotDrawnAgainAndEveryVisibleChangeIsDrawn) {
    MeshRenderer* box = Box("Box", {0, 0, 0}, unlitRed);
    GameObject* sunObject = world.CreateObject("Sun");
    auto* sun = sunObject->AddComponent<DirectionalLight>();
    Frame();
    ASSERT_TRUE(rs->stats().drawn) << "the first frame is drawn";
    const uint8_t texels[] = {255, 255, 255, 255};
    Texture texture;
    ASSERT_TRUE(rs->device()->UploadTexture(texture, 1, 1, texels));
    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // The cases run in this order on one scene and their effects stay: the box is moved, turned
    // green, hidden and shown again, and the camera ends at y = 11. The final checks after the
    // loop rely on that state.
    const Case cases[] = {
        {"a transform",
         [&] {
             box->transform().SetPosition({1, 0, 0});
         }},
        {"a material colour", [&] { box->material().SetColor(Color(0, 1, 0, 1)); }},
        {"a renderer switched off", [&] { box->SetEnabled(false); }},
        {"a renderer switched on", [&] { box->SetEnabled(true); }},
        {"the camera",
         [&] {
             camera->transform().SetPosition({0, 11, 0});
         }},
        {"the camera's clear colour", [&] { camera->clearColor = Color(0, 0, 0.2f, 1); }},
        {"the light", [&] { sun->intensity = 0.5f; }},
        {"an overlay quad",
         [&] {
             rs->SubmitOverlayRect({0, 0}, {10, 10}, Color::White());
         }},
        {"a texture's pixels",
         [&] {
             const uint8_t black[] = {0, 0, 0, 255};
             // Same texture object, same size, other pixels: comparing the texture's address or
             // dimensions would miss this change, so the contents have to count.
             ASSERT_TRUE(rs->device()->UploadTexture(texture, 1, 1, black));
         }},
        {"a redraw asked for", [&] { rs->RequestRedraw(); }},
    };
    for (const Case& c : cases) {
        // The textured quad is part of every frame from here on, so only its pixels change in one case.
        auto frame = [&] {
            rs->SubmitOverlayRect({100, 100}, {200, 200}, Color::White(), &texture);
            world.Step(1.0 / 60);
        };
        // The first frame takes in whatever is new, such as the textured quad in the first case;
        // the second repeats it unchanged and must therefore be skipped.
        frame();
        frame();
        EXPECT_FALSE(rs->stats().drawn) << "before " << c.change << ": nothing changed";
        c.apply();
        frame();
        EXPECT_TRUE(rs->stats().drawn) << c.change << " is drawn";
        // For the overlay case this frame is drawn once more, because the extra quad is no longer
        // submitted. Just the frame after it can be expected to stand still.
        frame();  // a one-frame overlay quad going away is a change too
        frame();
        EXPECT_FALSE(rs->stats().drawn) << "after " << c.change << ": nothing changed";
    }
    // A frame shown but not drawn again reads back as the one shown: the box, moved and green.
    ASSERT_TRUE(rs->ReadFrame(pixels));
    // The box was moved to x = 1, so its top face is centred here; AtWorld uses the camera where
    // the cases left it, which is also how the shown frame was drawn.
    EXPECT_TRUE(Near(AtWorld({1, 0.5f, 0}), {0, 255, 0}, 1));
    // The clear colour is a dark blue by now, (0, 0, 51), and the quad's first texel was white, so
    // black can come from the second upload alone.
    EXPECT_TRUE(Near(At(150, 150), {0, 0, 0}, 1)) << "the textured quad with its latest pixels";
}

// The context lost every object and came back: the rebuilt device uploads meshes and textures again,
// and the frame reads back as it was; a texture uploaded to the old device says it has no pixels now.
TEST_F(GlSceneTest, ARebuiltDeviceDrawsTheSameFrameAgain) {
    Box("Box", {0, 0, 0}, unlitRed);
    const uint8_t green[] = {0, 255, 0, 255};
    Texture texture;
    ASSERT_TRUE(rs->UploadTexture(texture, 1, 1, green));
    EXPECT_TRUE(rs->HasPixels(texture));
    rs->SubmitOverlayRect({100, 100}, {200, 200}, Color::White(), &texture);
    Frame();
    // A copy is needed, since the next Frame overwrites the shared pixel buffer.
    const std::vector<uint8_t> before = pixels;
    ASSERT_TRUE(Near(At(150, 150), {0, 255, 0}, 1));

    ASSERT_TRUE(rs->RebuildDevice());
    EXPECT_FALSE(rs->HasPixels(texture)) << "its pixels were on the old device";
    // Texture pixels have to be supplied again by whoever uploaded them, whereas the box needs no
    // call here: its mesh returns with the next frame.
    ASSERT_TRUE(rs->UploadTexture(texture, 1, 1, green));
    EXPECT_TRUE(rs->HasPixels(texture));
    // Overlay quads last one frame, so the same quad is submitted again; without it the pictures
    // could not match.
    rs->SubmitOverlayRect({100, 100}, {200, 200}, Color::White(), &texture);
    Frame();
    EXPECT_TRUE(rs->stats().drawn);
    EXPECT_TRUE(pixels == before) << "the box (its mesh uploaded again) and the quad, as before";
}

// The window is drawn at its own size; captures and read-back stay the 1080 x 1920 virtual screen.
TEST_F(GlSceneTest, AWindowOfAnotherShapeStillCapturesTheWholeVirtualScreen) {
    Box("Box", {0, 0, 0}, unlitRed);
    rs->SubmitOverlayRect({0, 1820}, {100, 1920}, Color(0, 1, 0, 1));
    Frame();
    const std::vector<uint8_t> tall = pixels;
    SDL_SetWindowSize(rs->window()->sdlWindow(), 800, 300);
    int w = 0, h = 0;
    // Asks for the size actually in effect, since a video driver may ignore the resize, and then
    // there is nothing to test.
    rs->window()->GetDrawableSize(w, h);
    if (w != 800 || h != 300) GTEST_SKIP() << "this video driver does not resize windows";
    rs->SubmitOverlayRect({0, 1820}, {100, 1920}, Color(0, 1, 0, 1));
    world.Step(1.0 / 60);
    EXPECT_TRUE(rs->stats().drawn) << "a new drawable size is a change";
    ASSERT_TRUE(rs->ReadFrame(pixels));
    // Four bytes for each of 1080 x 1920 pixels, 8294400 in all, although the window itself is now
    // 800 x 300.
    ASSERT_EQ(pixels.size(), size_t(kVirtualScreenWidth) * kVirtualScreenHeight * 4);
    EXPECT_TRUE(pixels == tall) << "the same virtual picture, whatever the window";
}

// Headless, a loaded image only records its size; a file that is missing or not an image is logged by
// name and loads nothing.
TEST(HeadlessTextureTest, ImagesLoadTheirSizeAndBadFilesAreLoggedByName) {
    World world;
    // Made without a window, the system runs headless, so this test also works where the fixture
    // would skip.
    auto* rs = world.AddSystem(std::make_unique<RenderSystem>());
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("tether_load_texture_" + std::to_string(getpid())))
            .string();
    std::filesystem::create_directories(dir);
    // A 3 x 2 greyscale PNG, made by hand: signature, IHDR, one stored zlib block, IEND.
    const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49,
                                 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00,
                                 0x00, 0x00, 0x00, 0xB8, 0x1F, 0x39, 0xC6, 0x00, 0x00, 0x00, 0x13, 0x49, 0x44,
                                 0x41, 0x54, 0x78, 0x01, 0x01, 0x08, 0x00, 0xF7, 0xFF, 0x00, 0x00, 0x80, 0xFF,
                                 0x00, 0xFF, 0x80, 0x00, 0x0C, 0x00, 0x02, 0xFF, 0xA7, 0x3E, 0x47, 0xCE, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    const std::string good = dir + "/small.png", garbage = dir + "/garbage.png", missing = dir + "/none.png";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before it is loaded.
    std::ofstream(good, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof(png));
    std::ofstream(garbage, std::ios::binary) << "not an image at all";
    std::filesystem::remove(missing);
    RecordingLogSink log;
    Texture texture;
    ASSERT_TRUE(rs->LoadTexture(texture, good)) << (log.lines.empty() ? "" : log.lines.back());
    EXPECT_EQ(texture.width(), 3);
    EXPECT_EQ(texture.height(), 2);
    for (const std::string& bad : {garbage, missing}) {
        // A fresh texture for each bad file, so that a width of 0 shows the failed load left no
        // size behind.
        Texture other;
        EXPECT_FALSE(rs->LoadTexture(other, bad));
        EXPECT_EQ(other.width(), 0);
        EXPECT_TRUE(log.Contains("RenderSystem: " + bad + ": image does not load: ")) << bad;
    }
    // One line for each of the two bad files, and none for the good one.
    EXPECT_EQ(log.lines.size(), 2u);
    std::filesystem::remove_all(dir);
}

TEST(HeadlessCaptureTest, LogsThatNothingWasDrawnAndWritesNothing) {
    World world;
    auto* rs = world.AddSystem(std::make_unique<RenderSystem>());
    std::string path = (std::filesystem::temp_directory_path() / "tether_headless_shot.png").string();
    // A file left by an earlier run would make the check for a missing file fail for the wrong
    // reason.
    std::filesystem::remove(path);
    RecordingLogSink log;
    rs->RequestCapture(path);
    // The request is answered during the step even though nothing can be drawn: it ends in a log
    // line instead of a file.
    world.Step(1.0 / 60);
    EXPECT_TRUE(log.Contains("Screen capture skipped (headless, nothing drawn): " + path));
    EXPECT_FALSE(std::filesystem::exists(path));
    std::vector<uint8_t> frame;
    EXPECT_FALSE(rs->ReadFrame(frame));
    EXPECT_FALSE(rs->stats().drawn);
}

}  // namespace
}  // namespace tether

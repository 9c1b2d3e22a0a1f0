// A steady frame of the UI allocates nothing: the kit's screens, the gameplay canvas and world labels,
// labels rewritten every frame, headless and drawn through GL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "UiTestSupport.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/GameplayHud.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/WorldText.h"

namespace {
std::atomic<bool> gCounting{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Counts every allocation of this test program while a test asks for it. Every plain form of new and
// delete is replaced together, so that memory from any of them is freed by its own kind.
namespace {
void* Allocate(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
}  // namespace
void* operator new(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace tether {
namespace {

class SteadyFrameTest : public ::testing::Test {
  protected:
    void Build() {
        input = world.AddSystem(std::make_unique<InputSystem>());
        ui = UiSystem::Install(world, test::FontsFolder());
        GameObject* cam = world.CreateObject("Main Camera");
        cam->SetTag(Camera::kMainCameraTag);
        cam->transform().SetPosition({0, 10, 0});
        cam->transform().SetRotation(EulerToQuat({90, 0, 0}));
        cam->AddComponent<Camera>();
        world.CreateObject("UiKit")->AddComponent<UiFlowKit>();
        hud = BuildGameplayHud(world);
        for (int i = 0; i < 3; ++i) {
            GameObject* o = world.CreateObject("Length");
            o->transform().SetPosition({float(i) - 1, 1, 0});
            labels[i] = o->AddComponent<WorldText>();
        }
    }
    // Every frame writes the same texts, as the game's labels do.
    void PlayFrames(int n) {
        for (int i = 0; i < n; ++i) {
            hud.movesText->SetNumber(12);
            hud.levelText->SetText("Level 3");
            for (WorldText* l : labels) l->SetNumber(7);
            world.Step(1.0 / 60);
        }
    }
    long AllocationsOver(int frames) {
        gAllocations = 0;
        gCounting = true;
        PlayFrames(frames);
        gCounting = false;
        return gAllocations.load();
    }
    void TearDown() override { UiFlowKit::OnGameScreenShown.Clear(); }

    World world;
    InputSystem* input = nullptr;
    UiSystem* ui = nullptr;
    GameplayHud hud;
    WorldText* labels[3] = {};
};

TEST_F(SteadyFrameTest, HeadlessFramesAllocateNothing) {
    world.AddSystem(std::make_unique<RenderSystem>());
    Build();
    PlayFrames(5);
    EXPECT_EQ(AllocationsOver(30), 0);
    // The count sees allocations: a label text too long for the string's own storage takes one.
    gAllocations = 0;
    gCounting = true;
    hud.levelText->SetText("A level label much longer than any short string can hold in place");
    gCounting = false;
    EXPECT_GE(gAllocations.load(), 1);
}

TEST_F(SteadyFrameTest, DrawnFramesAllocateNothing) {
    WindowSettings settings;
    settings.hidden = true;
    std::string error;
    auto window = Window::Open(settings, &error);
    if (!window)
        GTEST_SKIP() << "no GL window can be opened here (" << error << "): drawn frames are not tested";
    RenderSystem* rs = world.AddSystem(std::make_unique<RenderSystem>(std::move(window)));
    if (rs->headless()) GTEST_SKIP() << "GL could not be set up here: drawn frames are not tested";
    Build();
    PlayFrames(5);
    ASSERT_GT(ui->submittedCount(), 10);
    EXPECT_EQ(AllocationsOver(30), 0);
}

}  // namespace
}  // namespace tether

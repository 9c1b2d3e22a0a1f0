// A steady frame of the UI allocates nothing: the kit's screens, the gameplay canvas and world labels,
// labels rewritten every frame, headless and drawn through GL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "UiTestSupport.h"
#include "support/AllocationCounter.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/GameplayHud.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "platform/ui/WorldText.h"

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
    // Every allocation headless; drawn, the C++ ones (the GL driver allocates inside GL calls).
    long long AllocationsOver(int frames, bool drawn = false) {
        const long long before = drawn ? heap::NewAllocations() : heap::Allocations();
        PlayFrames(frames);
        return (drawn ? heap::NewAllocations() : heap::Allocations()) - before;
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
    const long long before = heap::Allocations();
    hud.levelText->SetText("A level label much longer than any short string can hold in place");
    EXPECT_GE(heap::Allocations() - before, 1);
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
    EXPECT_EQ(AllocationsOver(30, true), 0);
}

}  // namespace
}  // namespace tether

// The drag input over the drag level (tests/game/levels/line_drag_level.json), headless with real
// physics: scripted touches pick a handle through its collider, drag it over the drag plane and let
// it go; the handle follows by velocity, its base checks the end point on release.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LineLevel.h"
#include "platform/input/ScreenMapping.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/render/ParticleEffect.h"
#include "platform/ui/UiFlowKit.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace tether::game;
using namespace tether::testing::line;
using tether::testing::GameFixture;

namespace {

class LineDrag : public LineLevelTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(level.Start("tests/game/levels/line_drag_level.json"));
        ASSERT_NE(Raycaster::Instance.Get(), nullptr);
        ASSERT_TRUE(Raycaster::Instance->canRaycast) << "the first game screen reaches the drag input";
        // Touch as the shipped game sets it up: the boot scene switches multi-touch off, so the game
        // sees one finger, the first down, whatever else touches the screen.
        game.input().SetMultiTouchEnabled(false);
        moving = game.world().CreateObject("MovingCounter")->AddComponent<MovingCounter>();
    }
    Raycaster& Drag() { return *Raycaster::Instance.Get(); }
    Vec3 Ground(const game::Handle& h) {
        const Vec3 p = h.transform().position();
        return Vec3(p.x, 0, p.z);
    }

    class MovingCounter : public Component {
      public:
        static constexpr const char* kTypeName = "MovingCounter";
        int count = 0;

      protected:
        void OnCreated() override {
            Raycaster::OnHandleMoving.Subscribe(this, [this] { ++count; });
        }
    };

    MovingCounter* moving = nullptr;
};

TEST_F(LineDrag, ADragThatMissesEveryHandleDoesNothing) {
    game::Handle& red = level.HandleOf("Red");
    const Vec3 start = red.transform().position();
    level.Down(4, -2);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr);
    level.DragLine(4, -2, 1, 1, 10);
    level.Up(1, 1);
    game.Step(10);
    EXPECT_EQ(red.transform().position(), start);
    EXPECT_EQ(level.Moves(), 10);
    EXPECT_EQ(moving->count, 0);
}

TEST_F(LineDrag, TheHandleFollowsTheFingerAndSnapsWhenLetGoNearItsEndPoint) {
    game::Handle& red = level.HandleOf("Red");
    ColorBase& base = level.Base("Red");
    level.Down(1, -1);
    ASSERT_EQ(Drag().currentHandle.Get(), &red);
    level.DragLine(1, -1, 1.2f, 1.5f, 20);
    EXPECT_FALSE(red.rig->isKinematic) << "dragged: the body is dynamic";
    game.Step(10);  // the finger rests: the handle catches up
    EXPECT_LT(glm::length(Ground(red) - Vec3(1.2f, 0, 1.5f)), 0.3f);
    EXPECT_GE(moving->count, 20);
    const int movingWhileRunning = moving->count;
    game.Step(5);
    EXPECT_EQ(moving->count, movingWhileRunning) << "a resting finger gives the same target";
    level.Up(1.2f, 1.5f);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr);
    // Within 2 of its end point (1, 3): on it, the pillar by it lit, valid.
    EXPECT_EQ(Ground(red), Vec3(1, 0, 3));
    EXPECT_TRUE(red.rig->isKinematic);
    EXPECT_TRUE(base.isValid);
    EXPECT_EQ(level.Moves(), 9);
    EXPECT_FALSE(red.renderer->enabled());
    EXPECT_EQ(base.GetLinePoints().back().z, 3.0f);
    // The hidden handle keeps its colliders: it can be picked again, and its first move makes the
    // base invalid (a move spent) and shows it.
    level.Down(1, 3);
    ASSERT_EQ(Drag().currentHandle.Get(), &red);
    level.DragLine(1, 3, 1, 2, 5);
    EXPECT_FALSE(base.isValid);
    EXPECT_TRUE(red.renderer->enabled());
    EXPECT_FALSE(level.EndOf("Red").isOccupied);
    EXPECT_EQ(level.Moves(), 8);
}

TEST_F(LineDrag, ALetGoFartherThanTwoFromTheEndPointLeavesTheHandleWhereItStopped) {
    game::Handle& red = level.HandleOf("Red");
    level.Down(1, -1);
    level.DragLine(1, -1, 1, 0.5f, 15);
    game.Step(15);
    // The handle heads for the finger's point plus the offset it was picked at.
    const Vec3 before = red.transform().position();
    EXPECT_LT(glm::length(before - red.targetPosition), 0.01f);
    ASSERT_GT(glm::length(Vec3(before.x - 1, 0, before.z - 3)), 2.1f);
    level.Up(1, 0.5f);
    EXPECT_FALSE(level.Base("Red").isValid);
    EXPECT_FALSE(level.EndOf("Red").isOccupied);
    EXPECT_LT(glm::length(red.transform().position() - before), 0.01f);
    EXPECT_EQ(red.targetPosition, red.transform().position());
    EXPECT_EQ(level.Moves(), 10);
}

TEST_F(LineDrag, AnOverLongDragBreaksTheChainSpendsAMoveAndPutsTheHandleBack) {
    game::Handle& red = level.HandleOf("Red");  // base (1, -3), maxChainLength 7
    const Vec3 start = red.transform().position();
    level.Down(1, -1);
    level.DragLine(1, -1, 1, 5, 30);
    EXPECT_EQ(level.Moves(), 9);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr) << "the drag input let go";
    EXPECT_EQ(red.transform().position(), start);
    EXPECT_TRUE(red.rig->isKinematic);
    EXPECT_TRUE(red.renderer->enabled());
    // The same finger goes on moving: nothing follows it until a new touch begins.
    level.DragLine(1, 5, 0, 2, 10);
    level.Up(0, 2);
    game.Step(5);
    EXPECT_EQ(red.transform().position(), start);
    EXPECT_EQ(level.Moves(), 9);
}

TEST_F(LineDrag, AValidHandlesOverLongMoveSpendsTwoMoves) {
    game::Handle& red = level.HandleOf("Red");  // base (1, -3), maxChainLength 7, end point (1, 3)
    ColorBase& base = level.Base("Red");
    level.Down(1, -1);
    level.DragLine(1, -1, 1.2f, 1.5f, 20);
    game.Step(10);
    level.Up(1.2f, 1.5f);
    ASSERT_TRUE(base.isValid);
    ASSERT_EQ(level.Moves(), 9);
    // Picked up on the end point and pulled 9 from the base in one step: the pick-up and the break.
    level.Down(1, 3);
    ASSERT_EQ(Drag().currentHandle.Get(), &red);
    level.DragAlong({{1, 6}});
    EXPECT_EQ(level.Moves(), 7);
    EXPECT_FALSE(base.isValid);
    EXPECT_FALSE(level.EndOf("Red").isOccupied);
    EXPECT_EQ(red.transform().position(), red.initialPosition);
    EXPECT_EQ(level.events->broken, 1) << "the pick-up";
    EXPECT_TRUE(level.events->brokenAt.empty()) << "a base made free by its own move breaks unannounced";
    level.Up(1, 6);
    EXPECT_EQ(level.Moves(), 7);
}

TEST_F(LineDrag, ASecondFingerChangesNothingAndTheFirstDragsOn) {
    game::Handle& red = level.HandleOf("Red");
    level.Down(1, -1);
    level.DragLine(1, -1, 1, 0, 5);
    level.Down(-3, 0, 1);
    EXPECT_EQ(Drag().currentHandle.Get(), &red) << "the second finger picks nothing";
    // Both fingers move; only the first one steers.
    for (int i = 1; i <= 5; ++i) {
        const float t = float(i) / 5;
        game.input().QueueEvent(InputEvent::Move(1, game.GroundToScreen(-3, t)));
        game.input().QueueEvent(InputEvent::Move(0, game.GroundToScreen(1 + 0.5f * t, t)));
        game.Step();
    }
    const Vec3 target = red.targetPosition;
    EXPECT_NEAR(target.x, 1.5f + Drag().handleOffset.x, 0.02f) << "the first finger's point";
    EXPECT_NEAR(target.z, 1.0f + Drag().handleOffset.z, 0.02f);
    level.Up(-3, 1, 1);
    EXPECT_EQ(Drag().currentHandle.Get(), &red) << "the second finger lifting lets nothing go";
    EXPECT_FALSE(red.rig->isKinematic);
    level.DragLine(1.5f, 1, 1.5f, 1.2f, 3);
    EXPECT_NE(red.targetPosition, target);
    level.Up(1.5f, 1.2f);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr);
    EXPECT_TRUE(red.rig->isKinematic);
}

TEST_F(LineDrag, ACancelledTouchKeepsTheHandleAndANewTouchOnAnotherHandleSwitchesWithoutStoppingIt) {
    game::Handle& red = level.HandleOf("Red");
    game::Handle& blue = level.HandleOf("Blue");
    level.Down(1, -1);
    level.DragLine(1, -1, 1, 0, 5);
    game.input().QueueEvent(InputEvent::Cancel(0, game.GroundToScreen(1, 0)));
    game.Step();
    EXPECT_EQ(Drag().currentHandle.Get(), &red) << "a cancel lets nothing go";
    EXPECT_FALSE(red.rig->isKinematic);
    game.Step();
    // A new touch on Blue's handle: Blue is held now; Red was never stopped.
    level.Down(-2, -1);
    EXPECT_EQ(Drag().currentHandle.Get(), &blue);
    EXPECT_FALSE(red.rig->isKinematic);
    level.DragLine(-2, -1, -2, 0, 5);
    level.Up(-2, 0);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr);
    EXPECT_TRUE(blue.rig->isKinematic);
    EXPECT_FALSE(red.rig->isKinematic);
}

TEST_F(LineDrag, TouchesOutsideTheGameScreenAreIgnored) {
    game::Handle& red = level.HandleOf("Red");
    const Vec3 start = red.transform().position();
    UiFlowKit::Instance()->ShowLevelCompleteScreen(3);
    ASSERT_FALSE(Drag().canRaycast);
    level.Down(1, -1);
    level.DragLine(1, -1, 1, 1, 10);
    level.Up(1, 1);
    EXPECT_EQ(Drag().currentHandle.Get(), nullptr);
    EXPECT_EQ(red.transform().position(), start);
    // The next game screen switches touches on again.
    UiFlowKit::OnGameScreenShown.Raise();
    EXPECT_TRUE(Drag().canRaycast);
    level.Down(1, -1);
    EXPECT_EQ(Drag().currentHandle.Get(), &red);
}

}  // namespace

namespace {

Transform& MainCamera(GameFixture& game) {
    return Camera::Main(game.world())->transform();
}

TEST_F(LineDrag, AHandleEnteringCameraVolumesGlidesTheCameraAndANewEntryTakesOverFromWhereItIs) {
    const Vec3 start = MainCamera(game).position();
    ASSERT_EQ(start, Vec3(0, 13.6f, -5.6f));
    // A crate (a collider with no handle) falling into the low volume moves nothing.
    GameObject* crate = game.world().CreateObject("Crate");
    crate->transform().SetPosition(Vec3(-2, 3, 0.5f));
    crate->AddComponent<BoxCollider>()->size = Vec3(0.3f);
    crate->AddComponent<Rigidbody>();
    game.Step(60);
    ASSERT_LT(crate->transform().position().y, 0.3f)
        << "the crate fell into the volume and rests on the drag plane";
    EXPECT_EQ(MainCamera(game).position(), start);
    EXPECT_EQ(LogCount("CameraVolume: "), 0);
    // Blue's handle up through the low volume (z 0.3 to 0.7), then let go: the glide toward z = -4.6
    // starts. (A finger resting while the camera glides would drag the handle along with the view.)
    game::Handle& blue = level.HandleOf("Blue");
    auto dragBlueTo = [&](float z, int frames) {
        const Vec3 at = Ground(blue);
        level.Down(at.x, at.z);
        ASSERT_EQ(Drag().currentHandle.Get(), &blue);
        level.DragLine(at.x, at.z, -2, z, frames);
        level.Up(-2, z);
    };
    dragBlueTo(1.2f, 20);
    EXPECT_EQ(LogCount("CameraVolume: LevelManager/Level/Blue/Handle"), 1);
    game.Step(10);
    const float midway = MainCamera(game).position().z;
    EXPECT_GT(midway, start.z);
    EXPECT_LT(midway, -4.6f);
    // On into the high volume while the first glide runs: it stops where it is, and the second runs
    // from there to z = -2.6 in its 1 s.
    ASSERT_LT(MainCamera(game).position().z, -4.7f) << "the first glide has not finished";
    dragBlueTo(2.6f, 6);
    EXPECT_EQ(LogCount("CameraVolume: "), 2);
    game.Step(10);
    EXPECT_GT(MainCamera(game).position().z, -4.6f) << "the second glide took over on the way";
    game.Step(51);
    EXPECT_NEAR(MainCamera(game).position().z, -2.6f, 1e-4f);
    // Out of the high volume and in again: a new glide, from the camera's place, to the same target.
    dragBlueTo(1.0f, 10);
    ASSERT_LT(Ground(blue).z, 1.8f - 0.42f) << "clear of the high volume";
    const int entries = LogCount("CameraVolume: ");
    dragBlueTo(2.6f, 10);
    EXPECT_EQ(LogCount("CameraVolume: "), entries + 1);
    game.Step(70);
    EXPECT_NEAR(MainCamera(game).position().z, -2.6f, 1e-4f);
    EXPECT_EQ(level.Moves(), 10);
}

TEST_F(LineDrag, ChainBreaksOfValidBasesBurstAtTheBreakPointAndTheLatestBreakWins) {
    auto* burst = game.world().Find("Effects/ChainBreakBurst")->GetComponent<ParticleEffect>();
    ASSERT_FALSE(burst->IsPlaying());
    ColorBase::onColorBaseBrokenAtPosition.Raise(Vec3(1, 0, 2));
    game.Step(5);
    ColorBase::onColorBaseBrokenAtPosition.Raise(Vec3(-1, 0, 0.5f));
    EXPECT_EQ(burst->transform().position(), Vec3(-1, 0, 0.5f));
    EXPECT_TRUE(burst->IsPlaying());
    // Restarted: a burst of 0.6 s still plays 0.5 s after the second break.
    game.Step(30);
    EXPECT_TRUE(burst->IsPlaying());
}

}  // namespace

namespace {

// What a drag left behind, compared exactly between a played and a replayed run.
struct DragOutcome {
    std::vector<Vec3> line;
    Vec3 handle{0.0f};
    int moves = 0;
    bool valid = false;
    int frame = 0;
};

DragOutcome Outcome(GameFixture& game, LineLevel& level) {
    return {level.Base("Red").GetLinePoints(), level.HandleOf("Red").transform().position(), level.Moves(),
            level.Base("Red").isValid, game.frame()};
}

TEST(LineDragRecording, ARecordedDragReplaysToTheSameLineAndResult) {
    test::TempFolder temp{"tether_line_drag"};
    ASSERT_FALSE(temp.path.empty());
    const std::string path = temp.path + "/drag.txt";
    DragOutcome played;
    int lastFrame = 0;
    {
        GameFixture game;
        LineLevel level(game);
        ASSERT_TRUE(level.Start("tests/game/levels/line_drag_level.json"));
        std::string error;
        ASSERT_TRUE(game.input().StartRecording(path, error)) << error;
        // Around the block at (2.5, 0.5) and back up toward the end point, then let go.
        level.Down(1, -1);
        level.DragLine(1, -1, 3.5f, -0.5f, 12);
        level.DragLine(3.5f, -0.5f, 3.2f, 1.5f, 12);
        level.DragLine(3.2f, 1.5f, 1.3f, 1.6f, 12);
        game.Step(6);
        level.Up(1.3f, 1.6f);
        lastFrame = game.frame();
        game.input().StopRecording();
        game.Step(5);
        played = Outcome(game, level);
        ASSERT_GE(played.line.size(), 3u) << "the drag wraps the block";
    }
    GameFixture game;
    LineLevel level(game);
    ASSERT_TRUE(level.Start("tests/game/levels/line_drag_level.json"));
    ASSERT_TRUE(game.PlayScript(path));
    game.Step(lastFrame + 5 - game.frame());
    const DragOutcome replayed = Outcome(game, level);
    EXPECT_EQ(replayed.frame, played.frame);
    EXPECT_EQ(replayed.line, played.line);
    EXPECT_EQ(replayed.handle, played.handle);
    EXPECT_EQ(replayed.moves, played.moves);
    EXPECT_EQ(replayed.valid, played.valid);
    std::remove(path.c_str());
}

}  // namespace

namespace {

// The window's own events, for a 540 x 960 window showing the virtual screen at half size.
SDL_Event MouseEvent(InputEventKind kind, Vec2 screen) {
    SDL_Event e{};
    const int x = int(screen.x / 2), y = int((1920 - screen.y) / 2);
    if (kind == InputEventKind::Move) {
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.type = kind == InputEventKind::Down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event FingerEvent(InputEventKind kind, Vec2 screen) {
    SDL_Event e{};
    e.type = kind == InputEventKind::Down   ? SDL_FINGERDOWN
             : kind == InputEventKind::Move ? SDL_FINGERMOTION
                                            : SDL_FINGERUP;
    e.tfinger.touchId = 7;
    e.tfinger.fingerId = 42;
    e.tfinger.x = screen.x / 1080;
    e.tfinger.y = 1 - screen.y / 1920;
    return e;
}

// One drag around the block, played through the window's events of one device.
DragOutcome PlayWindowDrag(SDL_Event (*event)(InputEventKind, Vec2)) {
    GameFixture game;
    LineLevel level(game);
    EXPECT_TRUE(level.Start("tests/game/levels/line_drag_level.json"));
    const ScreenMapping window = ScreenMapping::Fit({540, 960});
    // Screen points on even pixels, which the half-size window shows exactly.
    auto at = [&](float x, float z) {
        const Vec2 s = game.GroundToScreen(x, z);
        return Vec2(2 * std::round(s.x / 2), 2 * std::round(s.y / 2));
    };
    auto send = [&](InputEventKind kind, Vec2 screen) {
        game.input().HandleSdlEvent(event(kind, screen), window);
        game.Step();
    };
    send(InputEventKind::Down, at(1, -1));
    for (int i = 1; i <= 12; ++i)
        send(InputEventKind::Move, at(1 + 2.5f * float(i) / 12, -1 + 0.5f * float(i) / 12));
    for (int i = 1; i <= 12; ++i)
        send(InputEventKind::Move, at(3.5f - 0.3f * float(i) / 12, -0.5f + 2.0f * float(i) / 12));
    game.Step(6);
    send(InputEventKind::Up, at(3.2f, 1.5f));
    game.Step(5);
    return Outcome(game, level);
}

TEST(LineDragDevices, AMouseDragInTheWindowPlaysLikeAFinger) {
    const DragOutcome mouse = PlayWindowDrag(&MouseEvent);
    const DragOutcome finger = PlayWindowDrag(&FingerEvent);
    ASSERT_GE(mouse.line.size(), 3u) << "the drag wraps the block";
    ASSERT_EQ(finger.line.size(), mouse.line.size());
    for (size_t i = 0; i < mouse.line.size(); ++i)
        EXPECT_LT(glm::length(finger.line[i] - mouse.line[i]), 1e-3f) << "point " << i;
    EXPECT_LT(glm::length(finger.handle - mouse.handle), 1e-3f);
    EXPECT_EQ(finger.moves, mouse.moves);
    EXPECT_EQ(finger.valid, mouse.valid);
}

}  // namespace

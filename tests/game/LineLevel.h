#pragma once
// The line-puzzle test level (levels/line_level.json, written by make_line_level.py) in the game
// scene, headless with real physics, and the calls through which a test plays it.
//
// Two ways to play it. Down, DragAlong, DragLine and Up are touches on the screen through the drag
// input, the way a player drags (each drag step is Handle::MoveTo, the body then follows by physics);
// use them for anything that depends on dragging (length limits, refused moves, crossings while the
// finger is down). Place, MoveAlong and MoveTo stand in for the body's follow motion when a test is
// about the line model alone: Place puts a handle on a ground point, as its body would arrive there,
// and reports it to its base as the handle does after each move (Handle::UpdateBaseLine), keeping
// the handle's target there too; Release is the drag input letting go (Handle::Stop).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/GameController.h"
#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/objects/Obstacle.h"
#include "game/objects/Pillar.h"
#include "game/objects/Raycaster.h"
#include "game/puzzle/ColorBase.h"
#include "platform/input/InputSystem.h"
#include "platform/render/MeshRenderer.h"
#include "support/GameFixture.h"

namespace tether::testing::line {

inline constexpr float kLineY = 0.5f;  // the height of every base, handle and line point of the level

inline std::string ReadSourceFile(const std::string& rel) {
    std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts the static events of the line puzzle while it lives (subscribed when created).
class LineEvents : public Component {
  public:
    static constexpr const char* kTypeName = "LineEvents";
    int valid = 0, broken = 0, pillarsLit = 0;
    std::vector<Vec3> brokenAt;

  protected:
    void OnCreated() override {
        game::ColorBase::onColorBaseValid.Subscribe(this, [this] { ++valid; });
        game::ColorBase::onColorBaseBroken.Subscribe(this, [this] { ++broken; });
        game::ColorBase::onColorBaseBrokenAtPosition.Subscribe(this,
                                                               [this](Vec3 p) { brokenAt.push_back(p); });
        game::Pillar::OnPillarLit.Subscribe(this, [this] { ++pillarsLit; });
    }
};

class LineLevel {
  public:
    explicit LineLevel(GameFixture& game) : game_(game) {}

    // Loads the game scene with the line level as its only template and runs until the level has
    // started (every base has built its line). False, with a test failure, when it does not.
    bool Start(const std::string& levelFile = "tests/game/levels/line_level.json") {
        std::string scene = ReadSourceFile("assets/scenes/Main.json");
        const size_t key = scene.find("\"levelTemplates\"");
        const size_t open = scene.find('[', key);
        const size_t close = scene.find(']', open);
        if (key == std::string::npos || open == std::string::npos || close == std::string::npos) {
            ADD_FAILURE() << "assets/scenes/Main.json has no levelTemplates list";
            return false;
        }
        scene = scene.substr(0, open) + "[\"levels/line_test.json\"]" + scene.substr(close + 1);
        const std::string level = ReadSourceFile(levelFile);
        if (level.empty()) {
            ADD_FAILURE() << levelFile << " is missing";
            return false;
        }
        game_.AddFile("levels/line_test.json", level);
        game_.AddFile("scenes/LineTest.json", scene);
        game_.Load("LineTest");
        for (int i = 0; i < 60 && !game_.world().Find("LevelManager/Level"); ++i) game_.Step();
        game_.Step();  // the level is built at the end of a frame and starts in the next
        if (!game_.world().Find("LevelManager/Level")) {
            ADD_FAILURE() << "the line level was not built";
            return false;
        }
        events = game_.world().CreateObject("LineEvents")->AddComponent<LineEvents>();
        return true;
    }

    GameObject& Object(const std::string& path) {
        GameObject* o = game_.world().Find("LevelManager/Level/" + path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    game::ColorBase& Base(const std::string& colour) {
        return *Object(colour + "/Base").GetComponent<game::ColorBase>();
    }
    game::Handle& HandleOf(const std::string& colour) {
        return *Object(colour + "/Handle").GetComponent<game::Handle>();
    }
    game::EndPoint& EndOf(const std::string& colour) {
        return *Object(colour + "/EndPoint").GetComponent<game::EndPoint>();
    }
    game::Pillar& PillarAt(const std::string& path) { return *Object(path).GetComponent<game::Pillar>(); }
    game::Obstacle& ObstacleNamed(const std::string& name) {
        return *Object("Obstacles/" + name).GetComponent<game::Obstacle>();
    }
    int Moves() { return game::GameController::Instance->movesCount; }

    // The handle on the ground point (x, z) at the line's height, reported to its base; one frame.
    void Place(game::Handle& h, float x, float z) {
        h.transform().SetPosition(Vec3(x, kLineY, z));
        h.targetPosition = h.transform().position();  // where MoveTo would have sent it
        h.UpdateBaseLine();
        game_.Step();
    }
    // Place at every point of the path in turn, one frame each.
    void MoveAlong(game::Handle& h, const std::vector<Vec2>& path) {
        for (const Vec2& p : path) Place(h, p.x, p.y);
    }
    // `steps` evenly spaced points from the handle's position to (x, z), the last one included.
    void MoveTo(game::Handle& h, float x, float z, int steps) {
        const Vec3 from = h.transform().position();
        std::vector<Vec2> path;
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            path.emplace_back(from.x + (x - from.x) * t, from.z + (z - from.z) * t);
        }
        MoveAlong(h, path);
    }
    // The drag input letting go of the handle where it is.
    void Release(game::Handle& h) {
        h.Stop();
        game_.Step();
    }

    // ---- drags, as touches on the screen at ground points seen through the main camera ----
    // A finger goes down at (x, z); one frame.
    void Down(float x, float z, int finger = 0) {
        game_.input().QueueEvent(InputEvent::Down(finger, game_.GroundToScreen(x, z)));
        game_.Step();
    }
    // The finger moves to each point of the path in turn, one frame each.
    void DragAlong(const std::vector<Vec2>& path, int finger = 0) {
        for (const Vec2& p : path) {
            game_.input().QueueEvent(InputEvent::Move(finger, game_.GroundToScreen(p.x, p.y)));
            game_.Step();
        }
    }
    // The finger moves from (x0, z0) to (x1, z1) over `frames` frames, evenly.
    void DragLine(float x0, float z0, float x1, float z1, int frames, int finger = 0) {
        std::vector<Vec2> path;
        for (int i = 1; i <= frames; ++i) {
            const float t = float(i) / float(frames);
            path.emplace_back(x0 + (x1 - x0) * t, z0 + (z1 - z0) * t);
        }
        DragAlong(path, finger);
    }
    // The finger lifts at (x, z); one frame.
    void Up(float x, float z, int finger = 0) {
        game_.input().QueueEvent(InputEvent::Up(finger, game_.GroundToScreen(x, z)));
        game_.Step();
    }
    // The finger presses on the first ground point, moves through the others at `speed` units a second
    // (two frames a leg at the least), rests `restFrames` on the last point and lifts: a player's drag.
    void DragThrough(const std::vector<Vec2>& path, float speed = 4, int restFrames = 12) {
        Down(path[0].x, path[0].y);
        for (size_t i = 1; i < path.size(); ++i) {
            const Vec2 a = path[i - 1], b = path[i];
            DragLine(a.x, a.y, b.x, b.y, std::max(2, int(std::ceil(glm::length(b - a) / speed * 60))));
        }
        game_.Step(restFrames);
        Up(path.back().x, path.back().y);
    }

    LineEvents* events = nullptr;

  private:
    GameFixture& game_;
};

inline Color DrawnColour(const Renderer& r) {
    return r.sharedMaterial()->GetColor(Material::kMainColor);
}

// The world point of the ground point (x, z) at the line's height.
inline Vec3 At(float x, float z) {
    return Vec3(x, kLineY, z);
}

// A test that plays the line level from its start.
class LineLevelTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(level.Start()); }
    const std::vector<Vec3>& Points(const std::string& colour) { return level.Base(colour).GetLinePoints(); }
    // Log lines that start with `prefix`.
    int LogCount(const std::string& prefix) { return game.log.CountStartingWith(prefix); }

    GameFixture game;
    LineLevel level{game};
};

}  // namespace tether::testing::line

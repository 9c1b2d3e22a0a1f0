// The level author's loop: the level being played is rebuilt when its file changes, a file with
// errors is reported and the last good version keeps running.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/tools/LevelWatcher.h"
#include "platform/render/Camera.h"
#include "support/GameFixture.h"

using namespace tether;
using namespace tether::game;
using tether::testing::GameFixture;

namespace {

// These tests run a scene whose template list is cut down to one small level file, then swap that
// file's text and step past the watcher's poll interval. LevelText writes a chosen number as the
// Marker's x, so reading that position back tells which version of the text the running level was
// built from. extraField is spliced in right after Moves and must bring its own leading comma.
std::string LevelText(float markerX, const std::string& extraField = "") {
    return R"({"name": "Level", "components": [{"type": "Level", "Moves": 4)" + extraField +
           R"(}], "children": [{"name": "Marker", "position": [)" + std::to_string(markerX) + R"(, 0, 0]}]})";
}

struct WatchedGame {
    GameFixture game;
    LevelWatcher* watcher = nullptr;

    WatchedGame() {
        std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/assets/scenes/Main.json");
        std::stringstream s;
        s << in.rdbuf();
        std::string scene = s.str();
        // The search for the bracket starts at the key, so lists earlier in the scene are passed
        // over. The cut ends at the first closing bracket after it, which holds as long as the
        // list has no nested arrays.
        const size_t open = scene.find('[', scene.find("\"levelTemplates\""));
        scene = scene.substr(0, open) + "[\"levels/watched.json\"]" + scene.substr(scene.find(']', open) + 1);
        game.AddFile("scenes/Watched.json", scene);
        game.AddFile("levels/watched.json", LevelText(1));
        watcher = game.world().AddSystem(std::make_unique<LevelWatcher>());
        game.Load("Watched");
        game.Step(2);
    }
    // -99 stands for a missing Marker; no test writes it as a position, so a vanished level fails
    // the comparison instead of passing by chance.
    float MarkerX() {
        GameObject* m = game.world().Find("LevelManager/Level/Marker");
        return m ? m->transform().position().x : -99;
    }
    // One frame more than the poll interval, so a poll falls inside the steps wherever the
    // watcher's count stood.
    void Edit(const std::string& text) {
        game.AddFile("levels/watched.json", text);
        game.Step(LevelWatcher::kPollFrames + 1);
    }
};

}  // namespace

TEST(LevelWatcher, AChangedFileRebuildsTheLevelInPlaceAndKeepsTheCamera) {
    WatchedGame w;
    ASSERT_EQ(w.MarkerX(), 1);
    Camera* camera = Camera::Main(w.game.world());
    ASSERT_NE(camera, nullptr);
    camera->transform().SetPosition({1, 12, -3});  // as a camera volume would leave it
    w.game.Step(LevelWatcher::kPollFrames + 1);
    EXPECT_EQ(w.MarkerX(), 1) << "an unchanged file rebuilds nothing";
    w.Edit(LevelText(2));
    EXPECT_EQ(w.MarkerX(), 2);
    EXPECT_EQ(camera->transform().position(), Vec3(1, 12, -3));
    std::vector<Level*> levels;
    w.game.world().FindObjectsOfType(levels);
    EXPECT_EQ(levels.size(), 1u) << "the old level is gone";
    EXPECT_TRUE(w.watcher->shownErrors().empty());
}

TEST(LevelWatcher, AFileWithErrorsIsShownAndTheLastGoodVersionKeepsRunning) {
    WatchedGame w;
    // The text also moves the marker to 3, so a level built from it despite the error would show.
    w.Edit(LevelText(3, R"(, "Movez": 2)"));
    EXPECT_EQ(w.MarkerX(), 1);
    const std::string& shown = w.watcher->shownErrors();
    EXPECT_NE(shown.find("assets/levels/watched.json: Level: Movez: unknown field"), std::string::npos) << shown;
    EXPECT_NE(w.game.world().Find("Watch Errors"), nullptr);
    EXPECT_TRUE(w.game.log.Contains("Movez"));
    // A retry of the scene rebuilds the last good version too.
    w.game.world().FindObjectOfType<LevelManager>()->Retry();
    w.game.Step(2);
    EXPECT_EQ(w.MarkerX(), 1);
    w.Edit(LevelText(4));
    EXPECT_EQ(w.MarkerX(), 4);
    EXPECT_TRUE(w.watcher->shownErrors().empty());
    w.game.Step();
    EXPECT_EQ(w.game.world().Find("Watch Errors"), nullptr);
}

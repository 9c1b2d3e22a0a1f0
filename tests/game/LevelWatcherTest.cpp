// The level author's loop: the level being played is rebuilt when its file changes, a file with
// errors is reported and the last good version keeps running.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/tools/LevelWatcher.h"
#include "platform/render/Camera.h"
#include "platform/ui/Text.h"
#include "platform/ui/TextRaster.h"
#include "platform/ui/UiSystem.h"
#include "support/GameFixture.h"
#include "support/TempFolder.h"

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

    explicit WatchedGame(std::string assetsDir = TETHER_ASSETS_DIR) : game("-", std::move(assetsDir)) {
        std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/assets/scenes/Main.json");
        std::stringstream s;
        s << in.rdbuf();
        std::string scene = s.str();
        const size_t open = scene.find('[', scene.find("\"levelTemplates\""));
        scene = scene.substr(0, open) + "[\"levels/watched.json\"]" + scene.substr(scene.find(']', open) + 1);
        game.AddFile("scenes/Watched.json", scene);
        game.AddFile("levels/watched.json", LevelText(1));
        watcher = game.world().AddSystem(std::make_unique<LevelWatcher>());
        game.Load("Watched");
        game.Step(2);
    }
    float MarkerX() {
        GameObject* m = game.world().Find("LevelManager/Level/Marker");
        return m ? m->transform().position().x : -99;
    }
    // A save: the new text, then long enough for two looks at it.
    void Edit(const std::string& text) {
        game.AddFile("levels/watched.json", text);
        game.Step(2 * LevelWatcher::kPollFrames + 1);
    }
    int Reloads() const {
        return int(std::count_if(game.log.lines.begin(), game.log.lines.end(), [](const std::string& l) {
            return l.find(" reloaded") != std::string::npos;
        }));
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
    w.Edit(LevelText(3, R"(, "Movez": 2)"));
    EXPECT_EQ(w.MarkerX(), 1);
    const std::string& shown = w.watcher->shownErrors();
    EXPECT_NE(shown.find("levels/watched.json: Level: Movez: unknown field"), std::string::npos) << shown;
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

// An editor may write one save in two goes, a look apart (the text, then its final newline): the level is
// rebuilt once, from the settled text, and a text caught half-written is never reported.
TEST(LevelWatcher, OneSaveWrittenInTwoGoesRebuildsOnce) {
    WatchedGame w;
    const std::string saved = LevelText(5);
    w.game.AddFile("levels/watched.json", saved);
    w.game.Step(LevelWatcher::kPollFrames);
    w.game.AddFile("levels/watched.json", saved + "\n");
    w.game.Step(3 * LevelWatcher::kPollFrames);
    EXPECT_EQ(w.MarkerX(), 5);
    EXPECT_EQ(w.Reloads(), 1);
    // An emptied file on its way to new text: no error shown, one rebuild.
    w.game.AddFile("levels/watched.json", "");
    w.game.Step(LevelWatcher::kPollFrames);
    w.Edit(LevelText(6));
    EXPECT_EQ(w.MarkerX(), 6);
    EXPECT_EQ(w.Reloads(), 2);
    EXPECT_FALSE(w.game.log.Contains("has errors")) << "nothing was reported";
}

// With the assets in a folder of the author's own, the screen and the log name the file there; the
// screen's text is wrapped to its panel at its full size, large enough to read in a 540-wide window.
TEST(LevelWatcher, ErrorsNameTheRealFileAndReadInASmallWindow) {
    test::TempFolder temp{"tether_watch"};
    ASSERT_FALSE(temp.path.empty());
    const std::filesystem::path mine = std::filesystem::path(temp.path) / "my_levels";
    std::filesystem::create_directory_symlink(TETHER_ASSETS_DIR, mine);
    WatchedGame w(mine.string());
    const std::string file = (mine / "levels" / "watched.json").string();
    w.Edit(
        LevelText(3, R"(, "Movez": 2, "Movess": 3, "Moovs": 4, "Mvs": 5, "Mves": 6, "Movs": 7, "Mov": 8)"));
    const std::string& shown = w.watcher->shownErrors();
    EXPECT_EQ(shown.rfind(file + " has errors", 0), 0u) << shown;
    EXPECT_NE(shown.find(file + ": Level: Movez: unknown field"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("assets/levels/"), std::string::npos) << shown;
    EXPECT_TRUE(w.game.log.Contains(file + ": Level: Movez: unknown field"));
    w.Edit(LevelText(4));
    EXPECT_TRUE(w.game.log.Contains("watch: " + file + " reloaded"));

    w.Edit(
        LevelText(3, R"(, "Movez": 2, "Movess": 3, "Moovs": 4, "Mvs": 5, "Mves": 6, "Movs": 7, "Mov": 8)"));
    GameObject* overlay = w.game.world().Find("Watch Errors/Panel/Errors");
    ASSERT_NE(overlay, nullptr);
    const Text* text = overlay->GetComponent<Text>();
    const float box = overlay->GetComponent<RectTransform>()->ScreenRect().width();
    const float panel =
        overlay->transform().parent()->gameObject().GetComponent<RectTransform>()->ScreenRect().width();
    EXPECT_LE(panel, 1080);
    EXPECT_GE(text->fontSize * 540 / 1080, 16) << "window pixels per em in a 540-wide window";
    Font* font = w.game.world().GetSystem<UiSystem>()->fonts().Default().get();
    ASSERT_NE(font, nullptr);
    EXPECT_LE(TextRaster::MeasureWidth(*font, text->text(), text->fontSize), box) << "drawn at full size";
    EXPECT_GE(std::count(text->text().begin(), text->text().end(), '\n'), 7) << "long lines wrapped";
}

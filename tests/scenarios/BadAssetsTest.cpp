// Shipped assets damaged one value at a time, as a hand edit or a bad merge would: each damage is
// reported by the validator (`tether --validate`) with its file, object path and field, and the game
// started on the damaged assets logs it and runs on without crashing. A damaged level is loaded only
// when it is played: the game reports it then, and every other level plays.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <regex>
#include <sstream>

#include "ShippedLevels.h"
#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "support/GameFixture.h"
#include "support/TempFolder.h"

using namespace tether;
using tether::testing::GameFixture;

namespace {

namespace fs = std::filesystem;

struct Damage {
    const char* name;
    const char* file;     // relative to assets/
    const char* pattern;  // regular expression, replaced at its first match
    const char* replacement;
    const char* expected;  // the start of the validator's line
    // Whether the game logs it too: renderers at one place only flicker, and only the validator
    // looks for them.
    bool logged = true;
    // What the game logs when it differs from the validator's line.
    const char* played = nullptr;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

const Damage kDamages[] = {
    {"MovesZero", "levels/level_01.json", R"("Moves": \d+)", R"("Moves": 0)",
     "assets/levels/level_01.json: Level: Moves: must be between 1 and 9999"},
    {"MovesNegative", "levels/level_02.json", R"("Moves": \d+)", R"("Moves": -4)",
     "assets/levels/level_02.json: Level: Moves: must be between 1 and 9999"},
    {"HugeConfettiCount", "scenes/Main.json", R"re(("ConfettiLeft"[\s\S]*?"count": )\d+)re",
     R"re($1 2000000000)re",
     "assets/scenes/Main.json: Confetti/ConfettiLeft: count: must be between 0 and 10000"},
    {"NegativeFontSize", "scenes/Main.json", R"("fontSize": 64)", R"("fontSize": -64)",
     "assets/scenes/Main.json: GameplayCanvas/LevelText: fontSize: must be between 1 and 512"},
    {"HugeFontSize", "scenes/Main.json", R"("fontSize": 112)", R"("fontSize": 1000000)",
     "assets/scenes/Main.json: GameplayCanvas/MovesPanel/MovesText: fontSize: must be between 1 and 512"},
    {"ZeroFieldOfView", "scenes/Main.json", R"("fieldOfView": \d+)", R"("fieldOfView": 0)",
     "assets/scenes/Main.json: Main Camera: fieldOfView: must be between 1 and 179"},
    {"EmptyLevelList", "scenes/Main.json", R"("levelTemplates": \[[^\]]*\])", R"("levelTemplates": [])",
     "assets/scenes/Main.json: LevelManager: levelTemplates: must not be empty"},
    {"LevelWithoutLevelComponent", "levels/level_04.json", R"(\{\s*"type": "Level"[^}]*\})", "",
     "assets/scenes/Main.json: LevelManager: levelTemplates[3]: levels/level_04.json has no Level component",
     true,
     "LevelManager: level template 3 (levels/level_04.json) cannot be built: it has no Level component at "
     "its root; skipped"},
    // Level data that would leave a level unwinnable: left out, or set where play is impossible.
    {"HandleMoveSpeedMissing", "levels/line_01.json", R"("moveSpeed": 2\.5,\s*)", "",
     "assets/levels/line_01.json: Level/Base_red/Handle: moveSpeed: missing (required by Handle)"},
    {"HandleMoveSpeedZero", "levels/line_01.json", R"("moveSpeed": 2\.5)", R"("moveSpeed": 0)",
     "assets/levels/line_01.json: Level/Base_red/Handle: moveSpeed: must be between 0.5 and 10"},
    {"HandleMoveSpeedNegative", "levels/line_01.json", R"("moveSpeed": 2\.5)", R"("moveSpeed": -2.5)",
     "assets/levels/line_01.json: Level/Base_red/Handle: moveSpeed: must be between 0.5 and 10"},
    {"HandleMoveSpeedHuge", "levels/line_01.json", R"("moveSpeed": 2\.5)", R"("moveSpeed": 1e6)",
     "assets/levels/line_01.json: Level/Base_red/Handle: moveSpeed: must be between 0.5 and 10"},
    {"DoorWithoutOpenDirection", "levels/line_01.json", R"("openDirection": \[[^\]]*\],\s*)", "",
     "assets/levels/line_01.json: Level/Door: openDirection: missing (required by DoorMechanic)"},
    {"EndPointWithoutIsDoorMechanic", "levels/line_01.json", R"("isDoorMechanic": true,\s*)", "",
     "assets/levels/line_01.json: Level/Base_red/EndPoint: isDoorMechanic: missing (required by EndPoint)"},
    {"LockWithoutColour", "levels/line_07.json", R"("lockMechanicColor": "[^"]*",\s*)", "",
     "assets/levels/line_07.json: Level/Lock: lockMechanicColor: missing (required by LockMechanic)"},
    {"ShapeWithoutHolder", "levels/level_01.json", R"(,\s*"connectedHolder": "[^"]*")", "",
     "assets/levels/level_01.json: Level/Shapes/Shape_Corner: connectedHolder: missing (required by "
     "ShapeObject)"},
    {"ShapeWithNullHolder", "levels/level_01.json", R"("connectedHolder": "[^"]*")",
     R"("connectedHolder": null)",
     "assets/levels/level_01.json: Level/Shapes/Shape_Corner: connectedHolder: must not be empty (required "
     "by ShapeObject)"},
    {"TwoColorBasesOnOneObject", "levels/line_01.json", R"((\{\s*"type": "ColorBase"[^}]*\}))", "$1, $1",
     "assets/levels/line_01.json: Level/Base_red: components[1]: a second ColorBase on one object (the first "
     "is components[0])"},
    {"TwoHandlesOnOneObject", "levels/line_01.json", R"((\{\s*"type": "Handle"[^}]*\}))", "$1, $1",
     "assets/levels/line_01.json: Level/Base_red/Handle: components[5]: a second Handle on one object (the "
     "first is components[4])"},
    {"BootNamesNoScene", "scenes/Boot.json", R"("levelToLoad": "Main")", R"("levelToLoad": "Mian")",
     "assets/scenes/Boot.json: Boot: levelToLoad: names no scene"},
    {"UnknownShader", "materials.json", R"re(("BoardDark": \{\s*"shader": )"lit")re", R"re($1"toon")re",
     "assets/materials.json: BoardDark: shader: unknown shader \"toon\""},
    {"UnknownMaterialKey", "materials.json", R"re(("BoardDark": \{\s*"shader": "lit",\s*)"_BaseColor")re",
     R"re($1"_BaseColour")re", "assets/materials.json: BoardDark: _BaseColour: unknown property"},
    {"TwoTilesAtOnePlace", "levels/level_01.json", R"("children": \[)",
     R"("children": [
        {"name": "TileA", "position": [0, 5, 0], "components": [{"type": "MeshRenderer", "material": "Pin"}]},
        {"name": "TileB", "position": [0, 5, 0], "components": [{"type": "MeshRenderer", "material": "Pit"}]},)",
     "assets/levels/level_01.json: Level/TileB: position: a renderer at the same place as Level/TileA",
     false},
    // A plan that names what its level does not hold: refused, and the level plays without hints.
    {"PlanDragsAMissingHandle", "levels/plans/line_07.json", R"("drag": "Base_blue/Handle")",
     R"("drag": "Base_blue/Handel")",
     "assets/levels/plans/line_07.json: step 1: drag: names no object of the level: \"Base_blue/Handel\""},
    {"PlanTapsWhatIsNoPiece", "levels/plans/level_05.json", R"("tap": "Shapes/Shape_Tee")",
     R"("tap": "Board")", "assets/levels/plans/level_05.json: step 1: tap: \"Board\" is not a piece"},
    {"PlanLetsGoOnWhatIsNoEndPoint", "levels/plans/line_04.json", R"("endPoint": "Base_red/EndPoint")",
     R"("endPoint": "Base_red/Torus")",
     "assets/levels/plans/line_04.json: step 2: endPoint: \"Base_red/Torus\" is not an end point"},
    {"PlanBumpsWhatIsNoKey", "levels/plans/line_13.json", R"("key": "Lock/Keys/Key")",
     R"("key": "Lock/Keys")", "assets/levels/plans/line_13.json: step 2: key: \"Lock/Keys\" is not a key"},
};

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped assets copied into `temp`, with the text of `file` (relative to assets/) replaced by
// `damage` of it. Returns the copy's assets folder.
fs::path DamagedCopy(const test::TempFolder& temp, const std::string& file,
                     const std::function<std::string(const std::string&)>& damage) {
    const fs::path dir = fs::path(temp.path) / "assets";
    fs::copy(TETHER_ASSETS_DIR, dir, fs::copy_options::recursive);
    const std::string damaged = damage(ReadText(dir / file));
    std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << damaged;
    return dir;
}

class BadAssets : public ::testing::TestWithParam<Damage> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        bool matched = false;
        dir = DamagedCopy(temp, GetParam().file, [&](const std::string& text) {
            std::string damaged =
                std::regex_replace(text, std::regex(GetParam().pattern), GetParam().replacement,
                                   std::regex_constants::format_first_only);
            matched = damaged != text;
            return damaged;
        });
        ASSERT_TRUE(matched) << "the pattern no longer matches " << GetParam().file;
    }
    void TearDown() override { fs::remove_all(dir); }

    test::TempFolder temp{std::string("tether_bad_assets_") + GetParam().name};
    fs::path dir;
};

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
        if (l.rfind(prefix, 0) == 0) return true;
    return false;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "  " + l + "\n";
    return out;
}

TEST(BadAssets, TheShippedAssetsAreValid) {
    GameFixture game;
    std::vector<std::string> errors;
    EXPECT_EQ(game.engine().ValidateAssets(errors), 0) << Joined(errors);
}

TEST_P(BadAssets, TheValidatorNamesFileObjectAndFieldAndTheGameRunsOn) {
    const Damage& d = GetParam();
    {
        GameFixture game("-", dir.string());
        std::vector<std::string> errors;
        EXPECT_GE(game.engine().ValidateAssets(errors), 1);
        EXPECT_TRUE(AnyStartsWith(errors, d.expected)) << "expected " << d.expected << "\ngot\n"
                                                       << Joined(errors);
    }
    // The game on the damaged assets: the damage is logged when it is loaded and play goes on
    // (a refused scene stays empty; a refused material leaves the level that names it unbuilt). A
    // damaged level is played, so that it is loaded.
    const std::string file = d.file;
    const bool isLevel = file.rfind("levels/", 0) == 0;
    const int index = isLevel ? tether::testing::GameIndexOf(fs::path(file).stem().string()) : 0;
    ASSERT_GE(index, 0) << file << " is not in the game's level list";
    GameFixture game("-", dir.string());
    ASSERT_TRUE(game.store().SetInt(game::LevelManager::kLevelKey, index).ok());
    game.Load("Boot");
    game.StepSeconds(3);
    game.Load("Main");
    game.StepSeconds(3);
    EXPECT_EQ(game.log.Contains(d.played ? d.played : d.expected), d.logged) << Joined(game.log.lines);
    EXPECT_GT(game.frame(), 6 * 60);
    if (index > 0) {
        // Another level plays on the same assets: one broken file is not the whole game's loss.
        GameFixture other("-", dir.string());
        other.Load("Main");
        other.StepSeconds(1);
        EXPECT_TRUE(other.log.Contains("LevelManager: level 0 builds template 0")) << Joined(other.log.lines);
        EXPECT_FALSE(other.log.Contains(d.played ? d.played : d.expected)) << Joined(other.log.lines);
    }
}

// ---- a damaged install plays on ----

struct BrokenTemplate {
    const char* name;
    // Makes the text of levels/line_04.json unbuildable.
    std::string (*damage)(const std::string& text);
    const char* reason;     // what the skip's log line gives as the reason
    const char* validator;  // the validator's line
};

void PrintTo(const BrokenTemplate& b, std::ostream* os) {
    *os << b.name;
}

const BrokenTemplate kBrokenTemplates[] = {
    {"Truncated", [](const std::string& text) { return text.substr(0, text.size() / 2); },
     "cannot be built: assets/levels/line_04.json: line ", "assets/levels/line_04.json: line "},
    {"NoChildren",
     [](const std::string& text) {
         // The root's own children: the last list of the file, closed by its last two brackets.
         const size_t open = text.find("\"children\": [");
         const size_t close = text.rfind(']');
         return text.substr(0, open) + "\"children\": []" + text.substr(close + 1);
     },
     "cannot be built: assets/levels/line_04.json: Level: children: the level has no objects to play",
     "assets/levels/line_04.json: Level: children: the level has no objects to play"},
};

class BrokenLevelTemplate : public ::testing::TestWithParam<BrokenTemplate> {
  protected:
    void SetUp() override {
        ASSERT_FALSE(temp.path.empty());
        dir = DamagedCopy(temp, "levels/line_04.json", GetParam().damage);
        broken = tether::testing::GameIndexOf("line_04");
        ASSERT_GE(broken, 0);
        ASSERT_LT(broken + 1, int(tether::testing::GameSceneLevels().size()));
    }

    test::TempFolder temp{std::string("tether_broken_template_") + GetParam().name};
    fs::path dir;
    int broken = -1;
};

// The player whose save stands at a broken template plays the next one, at every launch, under that
// one's number; the save keeps the level and the coins it had until the stand-in is won, and that win
// moves on past it.
TEST_P(BrokenLevelTemplate, IsSkippedToTheNextOneThatCanBeBuiltAndTheSaveIsKept) {
    {
        GameFixture game("-", dir.string());
        std::vector<std::string> errors;
        EXPECT_GE(game.engine().ValidateAssets(errors), 1);
        EXPECT_TRUE(AnyStartsWith(errors, GetParam().validator)) << Joined(errors);
    }
    for (int launch = 0; launch < 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        GameFixture game("-", dir.string());
        ASSERT_TRUE(game.store().SetInts({{game::LevelManager::kLevelKey, broken}, {"COINS", 120}}).ok());
        game.Load("Main");
        game.Step(3);
        const std::string skipped = "LevelManager: level template " + std::to_string(broken) +
                                    " (levels/line_04.json) cannot be built";
        int skipLines = 0;
        for (const std::string& line : game.log.lines)
            if (line.find("line_04.json") != std::string::npos) {
                ++skipLines;
                EXPECT_NE(line.find(skipped), std::string::npos) << line;
                EXPECT_NE(line.find(GetParam().reason), std::string::npos) << line;
            }
        EXPECT_EQ(skipLines, 1) << Joined(game.log.lines);

        auto* manager = game.world().Find("LevelManager")->GetComponent<game::LevelManager>();
        EXPECT_EQ(manager->lastLevelIndex, broken + 1);
        EXPECT_EQ(game::LevelManager::LEVEL, broken + 1);
        ASSERT_NE(manager->curLevel.Get(), nullptr) << "a level is on the board";
        game::GameController* gc = game::GameController::Instance.Get();
        ASSERT_NE(gc, nullptr);
        ASSERT_NE(gc->levelText.Get(), nullptr);
        EXPECT_EQ(gc->levelText->text(), "Level " + std::to_string(broken + 2))
            << "the stand-in's own number";
        EXPECT_EQ(gc->movesCount, manager->curLevel->Moves);
        EXPECT_GT(gc->movesCount, 0);
        EXPECT_EQ(game.store().GetInt(game::LevelManager::kLevelKey, -1), broken);
        EXPECT_EQ(game.store().GetInt("COINS", -1), 120);
        if (launch == 1) {
            gc->SetLevelComplete();
            EXPECT_EQ(game.store().GetInt(game::LevelManager::kLevelKey, -1), broken + 2);
            EXPECT_EQ(game.store().GetInt("COINS", -1), 170);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, BrokenLevelTemplate, ::testing::ValuesIn(kBrokenTemplates),
                         [](const ::testing::TestParamInfo<BrokenTemplate>& info) {
                             return std::string(info.param.name);
                         });

// A budget below one move set in code (no file to refuse) would leave the player stuck: no tap works
// and no game-over comes. The level plays with one move, and says so once.
TEST(BadAssets, ALevelStartedWithNoMovesPlaysWithOne) {
    for (const int32_t moves : {0, -3, std::numeric_limits<int32_t>::min()}) {
        GameFixture game;
        game.Load("Main");
        game.Step();
        GameObject* obj = game.world().CreateObject("CodeLevel");
        auto* level = obj->AddComponent<game::Level>();
        level->Moves = moves;
        game.Step();
        ASSERT_NE(game::GameController::Instance.Get(), nullptr);
        EXPECT_EQ(game::GameController::Instance->movesCount, 1) << "Moves " << moves;
        EXPECT_EQ(game.log.Count("Level 'CodeLevel': Moves " + std::to_string(moves) +
                                 " is outside 1..9999; clamped"),
                  1);
    }
}

INSTANTIATE_TEST_SUITE_P(Damages, BadAssets, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

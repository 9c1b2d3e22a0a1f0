#pragma once
// Small game scenes for the tests of the game shell: the controller, the level manager with level
// templates given as text, the flow kit, the tap input, the sounds and a confetti parent with a
// chosen number of bursts; and a boot scene that loads it. Everything lives in the fixture's own
// files (GameFixture::AddFile), so the shipped assets stay untouched.
//
// Timing: StartShell returns after the frame in which the level started (its budget is set), one
// frame after the scene was loaded. Every frame is exactly 1/60 s.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "game/flow/GameController.h"
#include "game/flow/Level.h"
#include "game/flow/LevelManager.h"
#include "game/flow/loader.h"
#include "platform/services/AnalyticsCall.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFlowKit.h"
#include "support/GameFixture.h"

namespace tether::testing::shell {

inline constexpr const char* kShellScene = "Shell";
inline constexpr const char* kShellBootScene = "ShellBoot";

// One level template: a root with a Level component, shapes (each a ShapeObject on its own object),
// optionally a "Goal" object that completion switches off.
struct LevelSetup {
    std::string name = "Level";
    std::optional<int> moves = std::nullopt;  // absent: the Level component's own default
    int activeShapes = 1;
    int inactiveShapes = 0;  // shapes whose own object is inactive at start
    int shapesUnderInactiveGroup = 0;
    int nestedShapes = 0;   // active shapes one level further down, under "Group"
    bool goal = false;      // a "Goal" object named by ObjToDisableOnComplete
    bool tutorial = false;  // isTutorial with tutorialIndex 0
};

// A shape on its own holder (`holder`, a path in the level file). The holders stand apart, below the
// board, so that no shape starts inside a holder's trigger.
inline std::string ShapeObjectText(const std::string& name, bool active, const std::string& holder) {
    return R"({"name": ")" + name + R"(", "tag": "ShapeObject", "active": )" + (active ? "true" : "false") +
           R"(, "components": [{"type": "Rigidbody"}, {"type": "ShapeObject", "connectedHolder": ")" +
           holder + R"("}]})";
}

inline std::string HolderText(const std::string& name, int index) {
    return R"({"name": ")" + name + R"(", "tag": "Holder", "position": [)" + std::to_string(index * 3) +
           R"(, -50, 0], "components": [{"type": "BoxCollider", "isTrigger": true, "size": [0.5, 0.5, 0.5]}]})";
}

inline std::string LevelText(const LevelSetup& s) {
    std::string level = R"({"type": "Level")";
    if (s.moves) level += R"(, "Moves": )" + std::to_string(*s.moves);
    if (s.goal) level += R"(, "ObjToDisableOnComplete": ")" + s.name + R"(/Goal")";
    if (s.tutorial) level += R"(, "isTutorial": true, "tutorialIndex": 0)";
    level += "}";
    std::vector<std::string> children;
    if (s.goal) children.push_back(R"({"name": "Goal"})");
    int n = 0;
    std::vector<std::string> holders;
    auto shape = [&](bool active) {
        const std::string holder = "Holder" + std::to_string(n);
        holders.push_back(HolderText(holder, n));
        return ShapeObjectText("Shape" + std::to_string(n++), active, s.name + "/Holders/" + holder);
    };
    for (int i = 0; i < s.activeShapes; ++i) children.push_back(shape(true));
    for (int i = 0; i < s.inactiveShapes; ++i) children.push_back(shape(false));
    auto group = [&](const char* name, bool active, int count) {
        if (count == 0) return;
        std::string g = R"({"name": ")" + std::string(name) + R"(", "active": )" +
                        (active ? "true" : "false") + R"(, "children": [)";
        for (int i = 0; i < count; ++i) g += (i ? ", " : "") + shape(true);
        children.push_back(g + "]}");
    };
    group("Group", true, s.nestedShapes);
    group("HiddenGroup", false, s.shapesUnderInactiveGroup);
    if (!holders.empty()) {
        std::string h = R"({"name": "Holders", "children": [)";
        for (size_t i = 0; i < holders.size(); ++i) h += (i ? ", " : "") + holders[i];
        children.push_back(h + "]}");
    }
    std::string text = R"({"name": ")" + s.name + R"(", "components": [)" + level + R"(], "children": [)";
    for (size_t i = 0; i < children.size(); ++i) text += (i ? ", " : "") + children[i];
    return text + "]}";
}

struct ShellSetup {
    std::vector<LevelSetup> levels{LevelSetup{}};  // saved as levels/shell_<i>.json, in this order
    int confetti = 0;                              // children of "Confetti", each with a ParticleEffect
    bool kitBeforeController = true;               // the kit starts (and shows its game screen) first
};

inline std::string TemplatePath(size_t i) {
    return "levels/shell_" + std::to_string(i) + ".json";
}

inline std::string SceneText(const ShellSetup& s) {
    const std::string kit = R"({"name": "UIFlowKit", "components": [{"type": "UiFlowKit"}]},)";
    std::string templates;
    for (size_t i = 0; i < s.levels.size(); ++i) templates += (i ? ", \"" : "\"") + TemplatePath(i) + "\"";
    std::string confetti;
    for (int i = 0; i < s.confetti; ++i)
        confetti += std::string(i ? ", " : "") + R"({"name": "Confetti)" + std::to_string(i) +
                    R"(", "components": [{"type": "ParticleEffect", "count": 8, "lifetime": 30, "seed": )" +
                    std::to_string(i + 1) + "}]}";
    return std::string(R"({"objects": [
 {"name": "Main Camera", "tag": "MainCamera", "position": [0, 13.6, -5.6], "rotation": [68, 0, 0],
  "components": [{"type": "Camera", "fieldOfView": 50}]},
 {"name": "GameplayCanvas",
  "components": [{"type": "RectTransform"}, {"type": "Canvas", "worldCamera": "Main Camera:Camera"}],
  "children": [
   {"name": "LevelText", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "unset"}]},
   {"name": "MovesText", "components": [{"type": "RectTransform"}, {"type": "Text", "text": "unset"}]},
   {"name": "CollisionImage", "active": false, "components": [{"type": "RectTransform"}, {"type": "Image"}]},
   {"name": "Tutorial", "active": false, "components": [{"type": "RectTransform"}]}
  ]},
)") + (s.kitBeforeController ? kit : "") +
           R"(
 {"name": "LevelManager", "components": [{"type": "LevelManager", "levelTemplates": [)" +
           templates + R"(]}]},
 {"name": "GameController",
  "components": [{"type": "GameController", "levelManager": "LevelManager:LevelManager", "confettisParent": "Confetti",
                  "levelText": "GameplayCanvas/LevelText:Text", "movesText": "GameplayCanvas/MovesText:Text",
                  "collisionImage": "GameplayCanvas/CollisionImage:Image", "gameplayCanvas": "GameplayCanvas:Canvas",
                  "chainMatl": "Chain", "breakChainMatl": "ChainBroken"}]},
)" + (s.kitBeforeController ? "" : kit) +
           R"(
 {"name": "TutorialManager", "components": [{"type": "TutorialManager", "tutorials": ["GameplayCanvas/Tutorial"]}]},
 {"name": "InputManager", "components": [{"type": "InputManager"}]},
 {"name": "Sounds",
  "components": [{"type": "SoundsManager",
                  "chainBreakSFX": "Sounds/ChainBreak:AudioSource", "pillarLitSFX": "Sounds/PillarLit:AudioSource",
                  "endPointReachedSFX": "Sounds/EndPointReached:AudioSource",
                  "levelCompleteSFX": "Sounds/LevelComplete:AudioSource", "generalSoundSource": "Sounds/General:AudioSource",
                  "generalSFX": ["general_0_lock_open", "general_1_lock_vanish", "general_2_strike", "general_3_spare",
                                 "general_4_turn", "general_5_release", "general_6_spare", "general_7_level_complete"]}],
  "children": [
   {"name": "ChainBreak", "components": [{"type": "AudioSource", "clip": "chain_break"}]},
   {"name": "PillarLit", "components": [{"type": "AudioSource", "clip": "pillar_lit"}]},
   {"name": "EndPointReached", "components": [{"type": "AudioSource", "clip": "end_point_reached"}]},
   {"name": "LevelComplete", "components": [{"type": "AudioSource", "clip": "level_complete"}]},
   {"name": "General", "components": [{"type": "AudioSource"}]}
  ]},
 {"name": "Confetti", "children": [)" +
           confetti + R"(]}
]})";
}

// Registers the scene and its templates with the fixture (before the first load).
inline void AddShellFiles(GameFixture& game, const ShellSetup& setup) {
    for (size_t i = 0; i < setup.levels.size(); ++i)
        game.AddFile(TemplatePath(i), LevelText(setup.levels[i]));
    game.AddFile(std::string("scenes/") + kShellScene + ".json", SceneText(setup));
    game.AddFile(
        std::string("scenes/") + kShellBootScene + ".json",
        std::string(R"({"objects": [{"name": "Boot", "components": [{"type": "loader", "levelToLoad": ")") +
            kShellScene + R"("}]}]})");
}

// Steps until the current scene is `scene` (the frame that loaded it has run); false after `limit`.
inline bool StepUntilScene(GameFixture& game, const std::string& scene, int limit = 60) {
    for (int i = 0; i < limit && game.world().currentSceneName() != scene; ++i) game.Step();
    return game.world().currentSceneName() == scene;
}

// Starts the shell scene at stored index `storedLevel`, through the boot scene when `withBoot`.
// Returns after the level's first frame (its budget is set).
inline void StartShell(GameFixture& game, const ShellSetup& setup, bool withBoot = false,
                       int storedLevel = 0) {
    AddShellFiles(game, setup);
    ASSERT_TRUE(game.store().SetInt(game::LevelManager::kLevelKey, storedLevel).ok());
    if (withBoot) {
        game.Load(kShellBootScene);
        ASSERT_TRUE(StepUntilScene(game, kShellScene));
    } else {
        game.Load(kShellScene);
    }
    game.Step();
    ASSERT_NE(game::GameController::Instance.Get(), nullptr);
}

inline game::GameController& Controller() {
    return *game::GameController::Instance.Get();
}
inline game::LevelManager& Manager() {
    return *Controller().levelManager.Get();
}
inline game::Level* CurrentLevel() {
    return Manager().curLevel.Get();
}
inline UiFlowKit::Screen KitScreen() {
    UiFlowKit* kit = UiFlowKit::Instance();
    return kit ? kit->screen() : UiFlowKit::Screen::None;
}
inline std::string TextOf(const Ref<Text>& t) {
    return t.Get() ? t.Get()->text() : std::string("<no label>");
}

// Recorded custom events named `name`.
inline std::vector<AnalyticsCall> CustomEvents(const GameFixture& game, const std::string& name) {
    std::vector<AnalyticsCall> out;
    for (const AnalyticsCall& c : game.analytics->calls)
        if (c.kind == AnalyticsCallKind::CustomEvent && c.name == name) out.push_back(c);
    return out;
}

inline int ProgressionCount(const GameFixture& game, ProgressionStatus status) {
    int n = 0;
    for (const AnalyticsCall& c : game.analytics->calls)
        if (c.kind == AnalyticsCallKind::ProgressionEvent && c.status == status) ++n;
    return n;
}

}  // namespace tether::testing::shell

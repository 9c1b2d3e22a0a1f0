#pragma once
// A game shell scene (ShellScene.h) whose level holds chains: per chain, a base object with a line
// renderer and a chain visual over the shipped link template, its links under "Chain/Links"; and
// optionally a physical chain. Level objects are built as the game builds them (after the controller
// has started), so the chain visual finds the controller's materials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ShellScene.h"
#include "game/chains/FakeChainManager.h"
#include "platform/render/LineRenderer.h"

namespace tether::testing::chains {

inline constexpr float kLineY = 0.15f;

inline std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", double(v));
    return buf;
}

inline std::string PointsText(const std::vector<Vec3>& points) {
    std::string s = "[";
    for (size_t i = 0; i < points.size(); ++i)
        s += (i ? ", [" : "[") + Num(points[i].x) + ", " + Num(points[i].y) + ", " + Num(points[i].z) + "]";
    return s + "]";
}

struct ChainSetup {
    std::string name = "Base";
    float linkLength = 1.0f;
    std::vector<Vec3> line{{0, kLineY, 0}, {0, kLineY, 0}};
    bool ownRenderer = false;  // a mesh renderer on the chain visual's own object (hidden when created)
};

// A base with its line and chain visual, as one child object of the level root.
inline std::string ChainText(const ChainSetup& c) {
    const std::string base = "Level/" + c.name;
    std::string chain =
        R"({"name": "Chain", "components": [{"type": "FakeChainManager", "line": ")" + base +
        R"(/Line:LineRenderer", "fakeChainLink": "levels/parts/chain_link.json", "linksParent": ")" + base +
        R"(/Chain/Links", "linkLength": )" + Num(c.linkLength) + "}";
    if (c.ownRenderer) chain += R"(, {"type": "MeshRenderer", "material": "Pin"})";
    chain += R"(], "children": [{"name": "Links"}]})";
    return R"({"name": ")" + c.name +
           R"(", "children": [{"name": "Line", "components": [{"type": "LineRenderer", "positions": )" +
           PointsText(c.line) + "}]}, " + chain + "]}";
}

// The level template: the chains, then any extra children (JSON objects, comma-separated).
inline std::string ChainLevelText(const std::vector<ChainSetup>& chains, const std::string& extra = "") {
    std::string text = R"({"name": "Level", "components": [{"type": "Level", "Moves": 9}], "children": [)";
    for (size_t i = 0; i < chains.size(); ++i) text += (i ? ", " : "") + ChainText(chains[i]);
    if (!extra.empty()) text += (chains.empty() ? "" : ", ") + extra;
    return text + "]}";
}

// Starts the shell scene with the level; returns after the level's first frame.
inline void StartChainLevel(GameFixture& game, const std::string& levelText) {
    shell::AddShellFiles(game, shell::ShellSetup{});
    game.AddFile(shell::TemplatePath(0), levelText);
    ASSERT_TRUE(game.store().SetInt(game::LevelManager::kLevelKey, 0).ok());
    game.Load(shell::kShellScene);
    game.Step();
    ASSERT_NE(shell::CurrentLevel(), nullptr);
}

// An object of the current level by its path below the level root ("Base/Chain").
inline GameObject* LevelObject(const std::string& path) {
    game::Level* level = shell::CurrentLevel();
    Transform* t = level ? level->transform().Find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

inline game::FakeChainManager* ChainOf(const std::string& base = "Base") {
    GameObject* o = LevelObject(base + "/Chain");
    return o ? o->GetComponent<game::FakeChainManager>() : nullptr;
}

inline std::vector<GameObject*> Children(const GameObject& parent) {
    std::vector<GameObject*> out;
    const Transform& t = parent.transform();
    for (size_t i = 0; i < t.childCount(); ++i) out.push_back(&t.GetChild(i)->gameObject());
    return out;
}

// A straight line along +x from the origin at line height, `length` long.
inline std::vector<Vec3> StraightLine(float length) {
    return {{0, kLineY, 0}, {length, kLineY, 0}};
}

}  // namespace tether::testing::chains

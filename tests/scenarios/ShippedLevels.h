#pragma once
// The shipped levels as the tests find them: where the game scene plays each one, the two indexes of
// recorded solutions, and the game scene with one level as its only template.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "game/chains/GoalManager.h"
#include "platform/ui/Text.h"
#include "support/GameFixture.h"

namespace tether::testing {

// A file of the source tree (relative to its root) as text; empty when missing.
inline std::string ReadSource(const std::string& rel) {
    std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/" + rel);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The templates of the game scene, in playing order, as its file lists them.
inline std::vector<std::string> GameSceneLevels() {
    const std::string s = ReadSource("assets/scenes/Main.json");
    std::vector<std::string> out;
    const size_t open = s.find('[', s.find("\"levelTemplates\""));
    const size_t close = s.find(']', open);
    for (size_t at = s.find("\"levels/", open); at < close; at = s.find("\"levels/", at + 1)) {
        const size_t end = s.find(".json\"", at);
        out.push_back(s.substr(at + 8, end - at - 8));
    }
    return out;
}

// The stored index at which the game plays `name`; -1 when it does not.
inline int GameIndexOf(const std::string& name) {
    const auto order = GameSceneLevels();
    const auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : int(it - order.begin());
}

// One line of a solutions index: the level, its move budget, the moves its recorded solution spends.
struct IndexedLevel {
    std::string name;
    int budget = 0;
    int shortest = 0;
};

// tests/scenarios/solutions/levels.txt (the shape levels, written by tools/levels/make_levels.py) or
// line_levels.txt (the line and mixed levels, by make_line_levels.py).
inline std::vector<IndexedLevel> ReadLevelIndex(const std::string& file) {
    std::vector<IndexedLevel> out;
    std::istringstream in(ReadSource("tests/scenarios/solutions/" + file));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        IndexedLevel l;
        s >> l.name >> l.budget >> l.shortest;
        out.push_back(l);
    }
    return out;
}

// The game scene started at stored level index `index`, as a player who reached that level would find
// it, after `frames` frames (the level is built at the end of the first and starts in the next).
inline void StartAtStoredIndex(GameFixture& game, int index, int frames = 2) {
    ASSERT_TRUE(game.store().SetInt("LEVEL", index).ok());
    game.Load("Main");
    game.Step(frames);
}

// The game scene with `level` as its only template, run until the level has started.
inline void StartOneLevel(GameFixture& game, const std::string& level) {
    std::string scene = ReadSource("assets/scenes/Main.json");
    const size_t open = scene.find('[', scene.find("\"levelTemplates\""));
    const size_t close = scene.find(']', open);
    ASSERT_NE(close, std::string::npos);
    scene = scene.substr(0, open) + "[\"levels/" + level + ".json\"]" + scene.substr(close + 1);
    game.AddFile("scenes/OneLevel.json", scene);
    game.Load("OneLevel");
    game.Step(2);
    ASSERT_NE(game.world().Find("LevelManager/Level"), nullptr) << level;
}

// The component T of the object at `path` below the level being played (a test failure and a crash
// when there is none).
template <class T>
T& LevelPart(GameFixture& game, const std::string& path) {
    GameObject* o = game.world().Find("LevelManager/Level/" + path);
    EXPECT_NE(o, nullptr) << path;
    T* part = o ? o->GetComponent<T>() : nullptr;
    EXPECT_NE(part, nullptr) << path << " has no " << T::kTypeName;
    return *part;
}

// What the goal panel shows as left to do: the sum of the numbers on its entries (rings to fill, pieces
// to drop); -1 when the panel shows no entry at all.
inline int GoalsLeftOnPanel(GameFixture& game) {
    GameObject* panel = game.world().Find("GameplayCanvas/GoalPanel");
    if (!panel || panel->transform().childCount() == 0) return -1;
    int left = 0;
    for (size_t i = 0; i < panel->transform().childCount(); ++i) {
        const auto* info = panel->transform().GetChild(i)->gameObject().GetComponent<game::ChainInfo>();
        if (info && info->chainAmount) left += std::stoi(info->chainAmount->text());
    }
    return left;
}

}  // namespace tether::testing

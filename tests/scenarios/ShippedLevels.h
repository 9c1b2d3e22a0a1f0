#pragma once
// Where the game plays each shipped level: the game scene's list of level templates, read from its file.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tether::testing {

// The templates of the game scene, in playing order, as its file lists them.
inline std::vector<std::string> GameSceneLevels() {
    std::ifstream in(std::string(TETHER_SOURCE_DIR) + "/assets/scenes/Main.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    std::vector<std::string> out;
    const size_t open = s.find('[', s.find("\"levelTemplates\""));
    const size_t close = s.find(']', open);
    for (size_t at = s.find("\"levels/", open); at < close; at = s.find("\"levels/", at + 1)) {
        const size_t end = s.find(".json\"", at);
        out.push_back(s.substr(at + 8, end - at - 8));
    }
    return out;
}

// The stored index at which the game plays `name`.
inline int GameIndexOf(const std::string& name) {
    const auto order = GameSceneLevels();
    const auto it = std::find(order.begin(), order.end(), name);
    return it == order.end() ? -1 : int(it - order.begin());
}

}  // namespace tether::testing

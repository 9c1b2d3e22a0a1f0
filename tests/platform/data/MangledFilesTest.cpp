// Mangled files: none may crash or throw, and each gives errors that name the file.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "DataFixture.h"

using namespace tether;
using namespace datatest;

namespace {

// Sets every field of AllKinds and places a piece with an added child, so a change somewhere in
// the text reaches many of the loader's readers. The references into Level/Piece/Cell need both
// the placed piece and its child to exist.
const char* kLevel = R"({
  "name": "Level", "tag": "Shape", "layer": "Handle", "position": [0, 1, 2], "rotation": [0, 90, 0],
  "components": [{"type": "AllKinds", "flag": true, "count": 3, "speed": 1.5, "label": "x", "size": [1, 2],
                  "offset": [1, 2, 3], "tint": [1, 0, 0, 1], "turn": [0, 45, 0], "mask": ["Handle", "Plane"],
                  "ease": "InQuad", "target": "Level/Piece", "marker": "Level/Piece/Cell:SpecialMarker",
                  "piece": "pieces/p.json", "paint": "Red", "numbers": [1, 2], "targets": ["Level", null],
                  "markers": [{"object": "Level/Piece/Cell", "component": "Marker", "index": 0}],
                  "pieces": ["pieces/p.json"], "timing": {"duration": 2, "ease": "OutBack", "steps": [1], "anchor": "Level"},
                  "timings": [{"duration": 1}]},
                 {"type": "Handle", "moveSpeed": 4, "base": "Level/Piece/Cell"}],
  "children": [{"template": "pieces/p.json", "name": "Piece", "components": [{"type": "Marker", "id": 2}],
                "children": [{"name": "Cell", "components": [{"type": "SpecialMarker", "id": 5}]}]},
               {"name": "Empty", "active": false}]
})";

const std::string kLabel = "assets/levels/m.json";

class MangledFilesTest : public DataTest {
  protected:
    // Loads `text` as a fresh template in a fresh world; checks the result is a root or well-formed errors.
    Lines Load(const std::string& text) {
        // A fresh world and loader for each call, because a loader keeps loaded templates and
        // failures by path, and each call uses the same path.
        World w;
        DataLoader& l = InstallDataLoader(w, TestSources());
        l.SetFileText("pieces/p.json", R"({"name": "P", "components": [{"type": "Marker"}]})");
        l.SetFileText("levels/m.json", text);
        DataErrors errors;
        TemplateRef ref = l.LoadTemplate("levels/m.json", errors);
        Lines lines = errors.lines();
        // A root and errors exclude each other: no null root without a reason, and no root beside
        // an error.
        EXPECT_EQ(bool(ref.root), lines.empty());
        // rfind with position 0 can match only at the start, so this is a prefix test. The piece
        // file is valid, so each error has to carry the level's own label.
        for (const std::string& line : lines) EXPECT_EQ(line.rfind(kLabel + ": ", 0), 0u) << line;
        l.SetFileText("scenes/M.json", text);
        l.BuildScene("M");  // the same text read as a scene: anything, but no crash
        // A frame is run so that whatever the scene build left in the world is exercised too.
        w.Step(1.0 / 60);
        return lines;
    }
};

TEST_F(MangledFilesTest, TheUnmangledFileLoads) {
    EXPECT_EQ(Load(kLevel), Lines{});
    EXPECT_EQ(Load(std::string("\xEF\xBB\xBF") + kLevel), Lines{});  // a byte-order mark is allowed
}

TEST_F(MangledFilesTest, GarbageGivesErrors) {
    // The list mixes broken JSON, bad text encoding, numbers too large for their type, and extreme
    // nesting or length. "{}" is valid JSON yet must still be refused.
    const std::vector<std::string> garbage = {
        "",
        "   \n\t",
        std::string("\0\0\0", 3),
        "{",
        "}",
        "[",
        "null",
        "true",
        "0",
        "\"Level\"",
        "{}",
        "{\"name\": \"L\"} trailing",
        "{\"name\": \"L\",}",
        "{\"name\": NaN}",
        "{\"name\": \"L\", \"position\": [Infinity, -Infinity, 0]}",
        "{\"name\": \"L\", \"position\": [0x10, 0, 0]}",
        "{\"name\": \"L\", \"position\": [1e999999, 0, 0]}",
        "{\"name\": \"L\", \"components\": [{\"type\": \"AllKinds\", \"count\": "
        "123456789012345678901234567890}]}",
        "{\"name\": \"\xff\xfe\"}",
        "{\"name\": \"L\" /* comment */}",
        std::string(100000, '['),
        std::string(100000, '[') + std::string(100000, ']'),
        [] {
            // Objects nested 50000 deep and correctly closed: a reader that recursed without a
            // limit could run out of stack.
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "{\"a\":";
            s += "1";
            for (int i = 0; i < 50000; ++i) s += "}";
            return s;
        }(),
        "{\"name\": \"L\", \"components\": [" + std::string(20000, ',') + "]}",
        "{\"name\": \"" + std::string(1 << 16, 'n') + "\", \"tag\": 1}",
    };
    for (size_t i = 0; i < garbage.size(); ++i) {
        // Only the first 60 characters go into the trace, as some inputs are 100000 characters or
        // longer.
        SCOPED_TRACE("garbage #" + std::to_string(i) + ": " + garbage[i].substr(0, 60));
        EXPECT_FALSE(Load(garbage[i]).empty());
    }
}

TEST_F(MangledFilesTest, EveryTruncationGivesErrors) {
    const std::string full = kLevel;
    // Starts with the empty text and stops short of the full length, so each prefix lacks the
    // outermost closing brace and none is complete JSON.
    for (size_t n = 0; n < full.size(); n += 3) {
        SCOPED_TRACE("first " + std::to_string(n) + " bytes");
        EXPECT_FALSE(Load(full.substr(0, n)).empty());
    }
}

// Every value in the file, in turn, replaced by each of a set of values of other types.
TEST_F(MangledFilesTest, WrongTypesAnywhereGiveErrorsOrLoad) {
    using Json = nlohmann::json;
    const Json original = Json::parse(kLevel);
    // 4294967296 is 2^32, too large for an int32_t, and 1e300 is beyond a float, so numbers are
    // tried by size as well as by type.
    const std::vector<Json> replacements = {nullptr,
                                            true,
                                            -1,
                                            4294967296.0,
                                            1e300,
                                            -0.0,
                                            "",
                                            "Level/Nowhere",
                                            "pieces/p.json",
                                            Json::array(),
                                            Json::array({1, "a", nullptr}),
                                            Json::object(),
                                            Json::object({{"type", "Marker"}}),
                                            std::string(5000, 'x')};
    std::vector<Json::json_pointer> pointers;
    // A std::function, since the lambda needs a name through which to call itself. It records a
    // container before its contents, so whole objects and lists are replaced too, and the first,
    // empty pointer replaces the entire file.
    std::function<void(const Json&, const Json::json_pointer&)> collect = [&](const Json& j,
                                                                              const Json::json_pointer& p) {
        pointers.push_back(p);
        if (j.is_object())
            for (auto it = j.begin(); it != j.end(); ++it) collect(*it, p / it.key());
        else if (j.is_array())
            for (size_t i = 0; i < j.size(); ++i) collect(j[i], p / i);
    };
    collect(original, Json::json_pointer());
    // Guards against a walk that finds little and so proves little. With 14 replacements, 81
    // pointers already mean 1134 loads.
    ASSERT_GT(pointers.size(), 80u);
    int failures = 0, loads = 0;
    for (const auto& p : pointers) {
        for (const Json& r : replacements) {
            // Copied anew so that each load differs from the original in one place.
            Json mangled = original;
            mangled[p] = r;
            SCOPED_TRACE(p.to_string() + " = " + r.dump().substr(0, 40));
            failures += Load(mangled.dump()).empty() ? 0 : 1;
            ++loads;
        }
    }
    // Most replacements are wrong for where they land; a few (null for a reference, "" for a label) are fine.
    EXPECT_GT(failures, loads / 2);
}

TEST_F(MangledFilesTest, FlippedBytesNeverCrash) {
    const std::string full = kLevel;
    // A fixed seed gives the same 400 files on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // A linear congruential step, where unsigned overflow wraps by definition. The low bits of
        // such a generator repeat quickly, hence the shift by 8, which leaves 24 bits.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int failures = 0;
    for (int i = 0; i < 400; ++i) {
        std::string s = full;
        const int flips = 1 + static_cast<int>(next() % 3);
        // The right side of the assignment is evaluated first, so the byte is drawn before the
        // position.
        for (int f = 0; f < flips; ++f) s[next() % s.size()] = static_cast<char>(next() & 0xff);
        failures += Load(s).empty() ? 0 : 1;
    }
    // Leaves room for up to 99 files that still load, since a new byte may equal the old one or
    // fall harmlessly inside a string.
    EXPECT_GT(failures, 300);
}

TEST_F(MangledFilesTest, TemplateLoopsOfAnyLengthEnd) {
    World w;
    DataLoader& l = InstallDataLoader(w, TestSources());
    const int n = 6;
    // Each file names the next and the last wraps round: (5 + 1) % 6 is 0, so t5 names t0.
    for (int i = 0; i < n; ++i)
        l.SetFileText("loop/t" + std::to_string(i) + ".json",
                      R"({"name": "T", "components": [{"type": "AllKinds", "pieces": ["loop/t)" +
                          std::to_string((i + 1) % n) + R"(.json"]}]})");
    DataErrors errors;
    EXPECT_FALSE(l.LoadTemplate("loop/t0.json", errors).root);
    const Lines lines = errors.lines();
    // One line for each file: the load goes down from t0 to t5, where the loop closes, and then
    // each file above adds its own line on the way back, ending with t0.
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    EXPECT_EQ(lines.front(),
              "assets/loop/t5.json: T: pieces[0]: template \"loop/t0.json\" includes itself: loop/t0.json -> "
              "loop/t1.json -> loop/t2.json -> loop/t3.json -> loop/t4.json -> loop/t5.json -> loop/t0.json");
    EXPECT_EQ(lines.back(), "assets/loop/t0.json: T: pieces[0]: template \"loop/t1.json\" has errors");
}

}  // namespace

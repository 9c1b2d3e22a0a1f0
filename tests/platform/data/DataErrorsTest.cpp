// Bad files and the exact error lines each gives. A file's errors are all collected; a file with any
// error builds nothing.
#include <gtest/gtest.h>

#include "DataFixture.h"

using namespace tether;
using namespace datatest;

namespace {

// Feeds broken templates and scenes to the loader as in-memory text and compares the reported
// lines exactly, order included. BadFiles holds a table of cases; the first test runs them one by
// one, each in a World and loader of its own, then steps the world and counts the objects that
// remain. The other tests cover values at the edge of a range that must still load, the cap on the
// number of lines, and the nesting limit.
struct BadFile {
    const char* name;
    // Path and text pairs registered before loading. A row may carry helper files beside the one
    // it loads, such as levels/broken.json, or none at all when the scene name itself is refused.
    std::vector<std::pair<std::string, std::string>> files;
    std::string load;  // a template path, or "scene:NAME"
    // Compared as a whole list, so order matters, and it need not be the order of the text. In
    // "object properties" the lines follow the sorted key names: active, the children's lines,
    // layer, position, rotation, scale, tag, though the text gives layer before active.
    Lines expected;
    // The row "broken instances" sets 1: levels/p.json loads on its own with a single object P,
    // which stays although the level that includes it fails on the id "z".
    size_t objectsLeft = 0;  // templates that loaded
};

// Start of the line for the path that most rows load; errors from other files are spelled out in
// full. Being a std::string, it can be joined to a literal with +.
const std::string L = "assets/levels/level_03.json: ";

// Malformed text yields one line with a line and column but no object path: the truncated row's
// text is 13 characters long, hence column 13. Once the text parses, problems are collected,
// usually under an object path. The size of a number decides which stage reports it: 1e400 does
// not fit a double and stops the reader, while 1e39 fits a double but not a float and is reported
// against its field. The binary row passes the length 6 because a plain literal would end at its
// zero byte.
std::vector<BadFile> BadFiles() {
    // In "dangling references" the piece and pieces lines precede marker and target: object paths
    // can be looked up only once the objects exist, so their errors come last. An object without a
    // usable name appears by index, as in Level/children[0], otherwise by name, as in Level/C.
    // Component indexes count from zero, so index 1 on a Slot with one Marker is out of range. For
    // required fields, a null base and an empty pieces list count as empty, while a key left out
    // counts as missing. The keys $note and $comment produce no line.
    return {
        {"design example",
         {{"levels/level_03.json",
           R"({"name": "Level", "children": [{"name": "Base1", "components": [{"type": "Marker"}],
               "children": [{"name": "Handle", "components": [{"type": "Handle", "moveSpeed": "fast", "base": "Level/Base1"}]}]}]})"}},
         "levels/level_03.json",
         {L + "Level/Base1/Handle: moveSpeed: expected a number"}},
        {"malformed json",
         {{"levels/level_03.json", "{\"name\": \"Level\",\n  \"children\": [\n}"}},
         "levels/level_03.json",
         {L + "line 3, column 1: syntax error while parsing value - unexpected '}'; expected '[', '{', or a "
              "literal"}},
        {"truncated",
         {{"levels/level_03.json", "{\"name\": \"Lev"}},
         "levels/level_03.json",
         {L +
          "line 1, column 13: syntax error while parsing value - invalid string: missing closing quote; last "
          "read: '\"Lev'"}},
        {"empty", {{"levels/level_03.json", " \n "}}, "levels/level_03.json", {L + "the file is empty"}},
        {"binary garbage",
         {{"levels/level_03.json", std::string("\x7f\x45\x4c\x46\x00\xff", 6)}},
         "levels/level_03.json",
         {L + "line 1, column 1: syntax error while parsing value - invalid literal; last read: '<0x7f>'"}},
        {"number too large for the reader",
         {{"levels/level_03.json", R"({"name": "N", "components": [{"type": "AllKinds", "count": 1e400}]})"}},
         "levels/level_03.json",
         {L + "line 1, column 64: number overflow parsing '1e400'"}},
        {"keys given twice",
         {{"levels/level_03.json", R"({"name": "L", "position": [0, 0, 0], "position": [1, 0, 0],
                                       "children": [{"name": "A", "tag": "Shape", "tag": "Finish"}]})"}},
         "levels/level_03.json",
         {L + "key \"position\" appears twice in one object", L + "key \"tag\" appears twice in one object"}},
        {"not an object",
         {{"levels/level_03.json", "[1, 2]"}},
         "levels/level_03.json",
         {L + "expected an object: the template's root"}},
        {"scene list in a template",
         {{"levels/level_03.json", R"({"objects": []})"}},
         "levels/level_03.json",
         {L +
          "objects: a template file holds one object (its root); \"objects\" lists belong in scene files"}},
        {"unknown types, fields and keys, all reported",
         {{"levels/level_03.json",
           R"({"name": "Level", "colour": 1,
               "components": [{"type": "Handel"}, {"type": "Marker", "idd": 1}, {"id": 2}, 5, {"type": 3}],
               "children": [{"components": []}, {"name": 5}, {"name": "C", "objects": []}]})"}},
         "levels/level_03.json",
         {L + "Level/children[0]: name: missing", L + "Level/children[1]: name: expected a text",
          L + "Level/C: objects: unknown key (\"objects\" lists belong at the top of scene files)",
          L + "Level: colour: unknown key (an object has name, tag, layer, active, position, rotation, "
              "scale, "
              "components, children, template)",
          L + "Level: components[0]: unknown component type \"Handel\"",
          L + "Level: idd: unknown field of Marker", L + "Level: components[2]: type: missing",
          L + "Level: components[3]: expected an object with a \"type\"",
          L + "Level: components[4]: type: expected a component type name"}},
        {"wrong value types everywhere",
         {{"levels/level_03.json",
           R"({"name": "Level", "components": [{"type": "AllKinds",
               "flag": 1, "count": 1.5, "speed": "fast", "label": 3, "size": [1], "offset": [1, 2, "3"],
               "tint": [1, 2, 3], "turn": {"x": 1}, "mask": ["Handle", "Nope"], "ease": "Quadratic",
               "target": 5, "marker": [], "piece": true, "paint": "Green", "numbers": [1, "2", 3000000000],
               "targets": "Level", "timing": {"duration": "long", "speedup": 2, "steps": 4, "$note": "ok"},
               "timings": [5], "enabled": "no"}]}
           )"}},
         "levels/level_03.json",
         {L + "Level: count: expected an integer",
          L + "Level: ease: unknown name \"Quadratic\"; expected one of Linear, InQuad, OutBack",
          L + "Level: enabled: expected true or false",
          L + "Level: flag: expected true or false",
          L + "Level: label: expected a text",
          L + "Level: marker: expected a component path (\"object/path\" or \"object/path:Type\") to a "
              "Marker",
          L + "Level: mask: unknown layer \"Nope\"",
          L + "Level: numbers[1]: expected an integer",
          L + "Level: numbers[2]: integer out of range: 3000000000",
          L + "Level: offset: expected a list of 3 numbers",
          L + "Level: paint: unknown material \"Green\"",
          L + "Level: piece: expected a template file path",
          L + "Level: size: expected a list of 2 numbers",
          L + "Level: speed: expected a number",
          L + "Level: target: expected an object path",
          L + "Level: targets: expected a list",
          L + "Level: timing.duration: expected a number",
          L + "Level: timing.speedup: unknown field",
          L + "Level: timing.steps: expected a list",
          L + "Level: timings[0]: expected an object with fields",
          L + "Level: tint: colour component out of 0..1: 2",
          L + "Level: turn: expected Euler angles [x, y, z] in degrees"}},
        {"object properties",
         {{"levels/level_03.json",
           R"({"name": "Level", "layer": "Nope", "tag": "Player", "active": "yes", "position": [0, 0],
               "scale": "big", "rotation": [0, 0, 1e39],
               "children": [{"name": "A", "layer": 40, "tag": ""}, {"name": "B", "children": {}}]})"}},
         "levels/level_03.json",
         {L + "Level: active: expected true or false",
          L + "Level/A: layer: expected a layer name or a number 0..31",
          L + "Level/A: tag: unknown tag \"\" (tags are listed in assets/project.json)",
          L + "Level/B: children: expected a list of objects", L + "Level: layer: unknown layer \"Nope\"",
          L + "Level: position: expected a list of 3 numbers",
          L + "Level: rotation: number out of range: 1e+39", L + "Level: scale: expected a list of 3 numbers",
          L + "Level: tag: unknown tag \"Player\" (tags are listed in assets/project.json)"}},
        {"numbers out of range",
         {{"levels/level_03.json",
           R"({"name": "N", "components": [{"type": "AllKinds", "count": -2147483649, "speed": -1e39,
               "mask": 4294967296, "numbers": [2147483647, -2147483648, 2.0],
               "timing": {"duration": 1e-50}, "tint": "#ff00zz", "size": [0.5, 1.0e38]}]})"}},
         "levels/level_03.json",
         {"assets/levels/level_03.json: N: count: integer out of range: -2147483649",
          "assets/levels/level_03.json: N: mask: layer mask out of range: 4294967296",
          "assets/levels/level_03.json: N: speed: number out of range: -1e+39",
          "assets/levels/level_03.json: N: tint: expected a colour [r, g, b], [r, g, b, a] or "
          "\"#rrggbb[aa]\""}},
        {"dangling references",
         {{"levels/level_03.json",
           R"({"name": "Level", "children": [
               {"name": "Dup"}, {"name": "Dup"},
               {"name": "Slot", "components": [{"type": "Marker"}, {"type": "Other"}]},
               {"name": "R", "components": [{"type": "AllKinds",
                  "target": "Level/Nowhere", "targets": ["Level/Dup", "", "Nowhere", "Level/Slot/"],
                  "marker": "Level/R",
                  "markers": ["Level/Slot:Other", {"object": "Level/Slot", "index": 1}, "Level/Slot:Ghost",
                              {"component": "Marker"}, "Level/Slot:", {"object": "Level/Slot", "index": -1, "x": 0}],
                  "piece": "levels/missing.json", "pieces": ["../outside.json", "levels/broken.json"]}]}]})"},
          {"levels/broken.json", R"({"name": "B", "components": [{"type": "Marker", "id": "x"}]})"}},
         "levels/level_03.json",
         {L + "Level/R: piece: template file \"levels/missing.json\" not found",
          L + "Level/R: pieces[0]: template path \"../outside.json\" is not a path inside assets/",
          "assets/levels/broken.json: B: id: expected an integer",
          L + "Level/R: pieces[1]: template \"levels/broken.json\" has errors",
          L + "Level/R: marker: no Marker component on \"Level/R\"",
          L + "Level/R: markers[0]: the Other on \"Level/Slot\" is not a Marker",
          L + "Level/R: markers[1]: \"Level/Slot\" has 1 Marker component(s); index 1 is out of range",
          L + "Level/R: markers[2]: unknown component type \"Ghost\"",
          L + "Level/R: markers[3].object: missing",
          L + "Level/R: markers[4]: missing component type after ':' in \"Level/Slot:\"",
          L + "Level/R: markers[5].index: expected an integer of 0 or more",
          L + "Level/R: markers[5].x: unknown key (a component path has object, component, index)",
          L + "Level/R: target: object path \"Level/Nowhere\" not found",
          L + "Level/R: targets[0]: object path \"Level/Dup\" is ambiguous: 2 objects have it",
          L + "Level/R: targets[1]: empty object path (write null for none)",
          L + "Level/R: targets[2]: object path \"Nowhere\" not found",
          L + "Level/R: targets[3]: object path \"Level/Slot/\" not found"}},
        {"required fields",
         {{"levels/level_03.json",
           R"({"name": "H", "components": [{"type": "Handle", "base": null},
                                           {"type": "Needy", "pieces": [], "timing": {}}]})"}},
         "levels/level_03.json",
         {L + "H: base: must not be empty (required by Handle)",
          L + "H: moveSpeed: missing (required by Handle)",
          L + "H: pieces: must not be empty (required by Needy)",
          L + "H: timing.duration: missing (required)"}},
        {"asset kind without a resolver",
         {{"levels/level_03.json", R"({"name": "S", "components": [{"type": "Speaker", "clip": "Boom"}]})"}},
         "levels/level_03.json",
         {L + "S: clip: no clip assets are available (no resolver registered)"}},
        {"broken instances",
         {{"levels/level_03.json",
           R"({"name": "L", "children": [{"template": 5}, {"template": "levels/none.json", "name": "P"},
                                          {"template": "levels/p.json", "name": "Q", "components": [{"type": "Marker", "id": "z"}]}]})"},
          {"levels/p.json", R"({"name": "P", "components": [{"type": "Marker"}]})"}},
         "levels/level_03.json",
         {L + "L/children[0]: template: expected a template file path",
          L + "L/P: template: template file \"levels/none.json\" not found",
          L + "L/Q: id: expected an integer"},
         1},
        {"scene without objects",
         {{"scenes/Bad.json", R"({"objs": [], "$comment": "fine"})"}},
         "scene:Bad",
         {"assets/scenes/Bad.json: objs: unknown key (a scene file has \"objects\")",
          "assets/scenes/Bad.json: objects: missing"}},
        {"scene that is not an object",
         {{"scenes/Bad.json", "[]"}},
         "scene:Bad",
         {"assets/scenes/Bad.json: expected a scene: an object with an \"objects\" list"}},
        {"scene objects that are not objects",
         {{"scenes/Bad.json", R"({"objects": [3, {"name": "A", "components": {}}]})"}},
         "scene:Bad",
         {"assets/scenes/Bad.json: objects[0]: expected an object",
          "assets/scenes/Bad.json: A: components: expected a list of components"}},
        {"scene that names a broken template",
         {{"scenes/Bad.json",
           R"({"objects": [{"name": "LM", "components": [{"type": "AllKinds", "pieces": ["levels/b.json"]}]}]})"},
          {"levels/b.json", "{\"name\": "}},
         "scene:Bad",
         {"assets/levels/b.json: line 1, column 9: syntax error while parsing value - unexpected end of "
          "input; "
          "expected '[', '{', or a literal",
          "assets/scenes/Bad.json: LM: pieces[0]: template \"levels/b.json\" has errors"}},
        {"scene names outside scenes/",
         {},
         "scene:../levels/x",
         {"assets/scenes/../levels/x.json: not a scene name"}},
    };
}

TEST_F(DataTest, BadFilesGiveExactlyTheseErrorsAndBuildNothing) {
    for (const BadFile& c : BadFiles()) {
        SCOPED_TRACE(c.name);
        // A fresh world keeps the templates and objects of one row out of the object count of the
        // next.
        World w;
        DataLoader& l = InstallDataLoader(w, TestSources());
        for (const auto& [path, text] : c.files) l.SetFileText(path, text);
        Lines got;
        // With position 0, rfind matches only at the start, so this is a prefix test; substr(6)
        // then drops "scene:", turning "scene:../levels/x" into the name "../levels/x".
        if (c.load.rfind("scene:", 0) == 0) {
            got = l.BuildScene(c.load.substr(6)).lines();
            // Checked before the step below: a failed scene must leave no root object even for the
            // rest of the frame.
            EXPECT_TRUE(w.roots().empty());
        } else {
            DataErrors e;
            TemplateRef ref = l.LoadTemplate(c.load, e);
            EXPECT_FALSE(ref.root);
            got = e.lines();
        }
        EXPECT_EQ(got, c.expected);
        // Whatever a failed file built is gone after the frame.
        w.Step(1.0 / 60);
        EXPECT_EQ(w.objectCount(), c.objectsLeft);
    }
}

// Counterpart of the "numbers out of range" row: the count here is -2147483648, one above the
// value refused there, and layer 31 is the top of 0..31. A whole number written as 2.0 fits an
// integer field, where 1.5 does not. The speed lies just inside the float range, and the test asks
// only that it loads.
TEST_F(DataTest, ValuesAtTheEdgesOfTheirRangesAreAccepted) {
    File("levels/edge.json", R"({"name": "E", "layer": 31, "components": [{"type": "AllKinds",
        "count": -2147483648, "numbers": [2147483647, 2.0, -0.0], "speed": 3.4028234e38, "mask": -1,
        "tint": [0, 1, 0.5], "timing": {"duration": 1e-50}}]})");
    GameObject* e = Template("levels/edge.json");
    ASSERT_NE(e, nullptr);
    auto* k = e->GetComponent<AllKinds>();
    EXPECT_EQ(e->layer(), 31);
    EXPECT_EQ(k->count, INT32_MIN);
    EXPECT_EQ(k->numbers, (std::vector<int32_t>{INT32_MAX, 2, 0}));
    // The value -1 is read as all layers, whereas 4294967296, one past the largest unsigned 32-bit
    // value, is refused in the table above.
    EXPECT_EQ(k->mask, LayerMask::All());
    // Three components leave alpha at 1, and both ends of the range 0..1 are allowed.
    EXPECT_EQ(k->tint, Color(0, 1, 0.5f, 1));
    EXPECT_EQ(k->timing.duration, 0.0f);  // below the smallest float: read as zero, not an error
}

// The file carries 150 markers with a text as id, giving 150 errors. The list keeps 100 and adds
// one line for the other 50, so the test passes only while kMaxLines is 100; a new cap needs a new
// number in the last line.
TEST_F(DataTest, ErrorsOfAHugeFileAreCappedWithACount) {
    std::string text = R"({"name": "Big", "components": [)";
    // The comma goes before each entry but the first. A stray one would make the text malformed
    // and give a syntax error instead of the 150 field errors.
    for (int i = 0; i < 150; ++i) text += std::string(i ? "," : "") + R"({"type": "Marker", "id": "x"})";
    text += "]}";
    File("levels/big.json", text);
    Lines got = TemplateErrors("levels/big.json");
    ASSERT_EQ(got.size(), DataErrors::kMaxLines + 1);
    // The 150 errors read the same, as the path names no component index, and repeated lines are
    // kept rather than merged.
    EXPECT_EQ(got.front(), "assets/levels/big.json: Big: id: expected an integer");
    EXPECT_EQ(got.back(), "... and 50 more errors");
}

// The loader has to stop at its own limit of 128 levels instead of following all 5000. One line is
// expected, not one for each level beyond the limit.
TEST_F(DataTest, ObjectsNestedTooDeeplyAreAnErrorNotARecursion) {
    std::string text;
    const int depth = 5000;
    // Each round opens an object and its children list; the later loop closes both with "]}" just
    // as many times, so the text stays valid JSON and only its depth is wrong.
    for (int i = 0; i < depth; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < depth; ++i) text += "]}";
    File("levels/deep.json", text);
    Lines got = TemplateErrors("levels/deep.json");
    ASSERT_EQ(got.size(), 1u);
    // Builds the path of the deepest object accepted: one n plus 127 times /n makes 128 names. The
    // object below it, number 129, appears as children[0] even though the text names it n.
    std::string path = "n";
    for (int i = 1; i < 128; ++i) path += "/n";
    EXPECT_EQ(got[0], "assets/levels/deep.json: " + path +
                          "/children[0]: children: objects nested deeper than 128 levels");
}

}  // namespace

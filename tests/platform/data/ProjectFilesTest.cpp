// assets/project.json and assets/materials.json.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/data/MaterialDesc.h"
#include "platform/data/ProjectSettings.h"

using namespace tether;

namespace {

using Lines = std::vector<std::string>;

// The index in "layers" is the layer number: "Handle" is the ninth entry, so FindLayer gives 8,
// and the empty texts only hold places so that later names keep their numbers. The keys "$comment"
// and "//" must pass without an error, although any other key the settings do not have is
// reported, as BadSettingsGiveTheseErrors checks for "layer".
TEST(ProjectSettingsTest, ReadsLayersTagsPhysicsAndSkippedFolders) {
    DataErrors errors;
    const ProjectSettings s = ParseProjectSettings(R"({
        "$comment": "project-wide settings", "//": "so is this",
        "layers": ["Default", "", "Ignore Raycast", "", "", "UI", "", "", "Handle", "Plane"],
        "tags": ["Finish", "Shape", "Holder"],
        "physics": {"queriesHitTriggers": false, "gravity": [0, -20, 0], "fixedStep": 0.02,
                    "queryOnlyLayers": ["Plane"]},
        "skipFolders": ["solutions"]})",
                                                   "assets/project.json", errors);
    EXPECT_EQ(errors.lines(), Lines{});
    EXPECT_EQ(s.FindLayer("Handle"), 8);
    EXPECT_EQ(s.FindLayer("Plane"), 9);
    EXPECT_EQ(s.FindLayer("Ignore Raycast"), ProjectSettings::kIgnoreRaycastLayer);
    EXPECT_EQ(s.FindLayer(""), -1);  // unnamed layers are not found by an empty name
    EXPECT_EQ(s.FindLayer("Water"), -1);
    EXPECT_TRUE(s.HasTag("Holder"));
    // "Untagged" is not in the file's list, so the tag must exist whatever the file lists.
    // Matching is by case, which is why "holder" fails below.
    EXPECT_TRUE(s.HasTag("Untagged"));
    EXPECT_FALSE(s.HasTag("holder"));
    EXPECT_FALSE(s.physics.queriesHitTriggers);
    EXPECT_EQ(s.physics.gravity, Vec3(0, -20, 0));
    EXPECT_EQ(s.physics.fixedStep, 0.02f);
    EXPECT_EQ(s.physics.queryOnlyLayers, Lines{"Plane"});
    EXPECT_EQ(s.skipFolders, Lines{"solutions"});
}

TEST(ProjectSettingsTest, DefaultsWhenTheFileLeavesThingsOut) {
    DataErrors errors;
    // An empty object is valid: nothing is required, and each value checked below must come from
    // the defaults. Layers 0 and 2 therefore have names even without a "layers" list.
    const ProjectSettings s = ParseProjectSettings("{}", "assets/project.json", errors);
    EXPECT_TRUE(errors.ok());
    EXPECT_EQ(s.FindLayer("Default"), 0);
    EXPECT_EQ(s.FindLayer("Ignore Raycast"), 2);
    EXPECT_TRUE(s.physics.queriesHitTriggers);
    EXPECT_EQ(s.physics.fixedStep, 1.0f / 60.0f);
    EXPECT_EQ(s.physics.gravity, Vec3(0, -9.81f, 0));
}

TEST(ProjectSettingsTest, BadSettingsGiveTheseErrors) {
    struct Case {
        const char* text;
        // The complete list of messages in the order they are reported; a missing, extra or
        // reordered one fails the case.
        Lines expected;
    };
    const std::string P = "assets/project.json: ";
    // One input can give several errors, so parsing has to go on after the first. The order is
    // part of the expectation and need not follow the text: "drag" is written last in "physics"
    // but reported first. For ["Water", 3] the wrong type at index 1 comes before the unknown
    // layer at index 0. List positions in messages count from 0, so the second "A" of the layers
    // case is layers[4].
    const std::vector<Case> cases = {
        {R"({"layers": "Default"})", {P + "layers: expected a list of at most 32 layer names"}},
        {R"({"layers": ["Default", "", "Ignore Raycast", "A", "A", 3]})",
         {P + "layers[4]: \"A\" names two layers",
          P + "layers[5]: expected a text (\"\" for an unnamed layer)"}},
        {R"({"layers": ["Default", "", "NoRaycast"]})",
         {P + "layers[2]: layer 2 is the ignore-raycast layer: it must be named \"Ignore Raycast\""}},
        {R"({"tags": ["Shape", "Shape", "", 4]})",
         {P + "tags[1]: \"Shape\" is listed twice", P + "tags[2]: expected a name",
          P + "tags[3]: expected a name"}},
        {R"({"physics": {"queriesHitTriggers": 1, "gravity": [0, -9.8], "fixedStep": 0, "drag": 1}})",
         {P + "physics.drag: unknown key (physics has queriesHitTriggers, gravity, fixedStep, "
              "queryOnlyLayers, debrisLayers)",
          P + "physics.fixedStep: expected a number of seconds in (0, 1]",
          P + "physics.gravity: expected a list of 3 numbers",
          P + "physics.queriesHitTriggers: expected true or false"}},
        {R"({"physics": []})", {P + "physics: expected an object"}},
        {R"({"physics": {"queryOnlyLayers": ["Water", 3]}})",
         {P + "physics.queryOnlyLayers[1]: expected a name",
          P + "physics.queryOnlyLayers[0]: \"Water\" is not a layer"}},
        {R"({"layer": []})",
         {P + "layer: unknown key (project settings have layers, tags, physics, skipFolders)"}},
        {"[]", {P + "expected an object with layers, tags and physics"}},
        {"{\"tags\": [",
         {P + "line 1, column 10: syntax error while parsing value - unexpected end of input; "
              "expected '[', '{', or a literal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DataErrors errors;
        // The settings returned after an error must still be usable, even when the text is no
        // object or breaks off in the middle.
        const ProjectSettings s = ParseProjectSettings(c.text, "assets/project.json", errors);
        EXPECT_EQ(errors.lines(), c.expected);
        EXPECT_EQ(s.FindLayer("Ignore Raycast"), 2);  // whatever the file says, layer 2 keeps its role
    }
}

TEST(ProjectSettingsTest, AMissingFileIsAnError) {
    DataErrors errors;
    // The argument is the assets folder, yet the message names the file as "assets/project.json",
    // whatever folder was searched.
    LoadProjectSettings("/nonexistent-assets", errors);
    EXPECT_EQ(errors.lines(), Lines{"assets/project.json: file not found"});
}

TEST(MaterialDescTest, ReadsShadersColoursAndNumbers) {
    DataErrors errors;
    const std::string_view shaders[] = {"Lit", "Unlit"};
    // Apart from "shader", a property is sorted by the form of its value: a list or a "#" text
    // goes to colors, a plain number to numbers. "_Smoothness" stands between two colours in
    // Chain, so colors[1] is "_EmissionColor". The "$comment" entry makes no material, which
    // leaves three.
    const auto mats = ParseMaterialDescs(R"({
        "$comment": "shared materials",
        "Chain": {"shader": "Lit", "_BaseColor": [0.9, 0.2, 0.2], "_Smoothness": 0.4, "_EmissionColor": "#ff000080"},
        "Ground": {"shader": "Unlit", "_BaseColor": "#336699"},
        "Plain": {}})",
                                         "assets/materials.json", errors, MaterialRules{shaders, {}});
    EXPECT_EQ(errors.lines(), Lines{});
    ASSERT_EQ(mats.size(), 3u);
    EXPECT_EQ(mats[0].name, "Chain");
    EXPECT_EQ(mats[0].shader, "Lit");
    ASSERT_EQ(mats[0].colors.size(), 2u);
    EXPECT_EQ(mats[0].colors[0].first, "_BaseColor");
    EXPECT_EQ(mats[0].colors[0].second, Color(0.9f, 0.2f, 0.2f, 1));
    // "#ff000080" is read as byte pairs divided by 255: ff gives 1, 00 gives 0 twice, and 80 is
    // 128, so alpha is 128/255, about 0.5. With six digits or three list numbers alpha is 1.
    EXPECT_EQ(mats[0].colors[1].second, Color(1, 0, 0, 128 / 255.0f));
    ASSERT_EQ(mats[0].numbers.size(), 1u);
    EXPECT_EQ(mats[0].numbers[0], (std::pair<std::string, float>{"_Smoothness", 0.4f}));
    EXPECT_EQ(mats[1].colors[0].second, Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1));
    EXPECT_EQ(mats[2].shader, MaterialDesc::kDefaultShader);
    EXPECT_TRUE(mats[2].colors.empty());
}

TEST(MaterialDescTest, BadMaterialsAreLeftOutWithTheseErrors) {
    DataErrors errors;
    const std::string_view shaders[] = {"Lit", "Unlit"};
    // "Good" spells its shader "lit" and is still accepted, so shader names match regardless of
    // case. "C" has two faults and must report both. In "E", 1e39 is a valid JSON number but
    // beyond the largest float, about 3.4e38.
    const auto mats = ParseMaterialDescs(R"({
        "Good": {"_BaseColor": [1, 1, 1], "shader": "lit"},
        "A": {"shader": "Toon"},
        "B": {"_BaseColor": [1, 2, 0]},
        "C": {"_BaseColor": "red", "shader": 3},
        "D": 5,
        "E": {"_Glow": 1e39}})",
                                         "assets/materials.json", errors, MaterialRules{shaders, {}});
    const std::string M = "assets/materials.json: ";
    EXPECT_EQ(
        errors.lines(),
        (Lines{M + "A: shader: unknown shader \"Toon\"; expected one of Lit, Unlit",
               M + "B: _BaseColor: colour component out of 0..1: 2",
               M + "C: _BaseColor: expected a colour [r, g, b], [r, g, b, a] or \"#rrggbb[aa]\", or a number",
               M + "C: shader: expected a shader name",
               M + "D: expected an object with a shader and properties",
               M + "E: _Glow: number out of range: 1e+39"}));
    // One bad property drops the whole material: "B" goes because of its second colour component
    // alone. The bad entries do not affect "Good".
    ASSERT_EQ(mats.size(), 1u);
    EXPECT_EQ(mats[0].name, "Good");
}

TEST(MaterialDescTest, AMissingFileMeansNoMaterials) {
    DataErrors errors;
    // Unlike project.json, this file is optional: its absence gives an empty list and no error.
    EXPECT_TRUE(LoadMaterialDescs("/nonexistent-assets", errors).empty());
    EXPECT_TRUE(errors.ok());
}

}  // namespace

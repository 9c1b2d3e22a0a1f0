// The check behind `tether --validate`, on asset folders written to a temporary directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "DataTestTypes.h"
#include "platform/data/AssetValidator.h"
#include "support/TempFolder.h"

using namespace tether;
using namespace datatest;

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Writes a small valid asset tree into a temporary folder before a test runs, then validates that
// folder and compares the error lines with the expected ones. A test breaks the tree by rewriting,
// adding or removing files between SetUp and Validate, so a change to SetUp's files can shift the
// lines expected further down. The lines arrive in the caller's list, and their number is the
// return value.
class AssetValidatorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Fails the test before anything is written: with an empty path, Write would create its
        // files relative to the working directory.
        ASSERT_FALSE(temp.path.empty());
        dir = temp.path;
        // The layer Handle and the tag Shape are used by level_02 and level_01, so they have to be
        // declared here for the tree to be valid.
        Write("project.json", R"({"layers": ["Default", "", "Ignore Raycast", "", "", "", "", "", "Handle"],
                                  "tags": ["Shape"], "skipFolders": ["solutions"]})");
        Write("materials.json", R"({"Red": {"_BaseColor": [1, 0, 0]}})");
        Write("scenes/Main.json", R"({"objects": [{"name": "LM", "components": [{"type": "AllKinds",
                                       "pieces": ["levels/level_01.json", "levels/level_02.json"], "paint": "Red"}]}]})");
        Write("levels/level_01.json",
              R"({"name": "Level", "children": [{"template": "pieces/p.json", "tag": "Shape"}]})");
        Write("levels/level_02.json", R"({"name": "Level", "layer": "Handle"})");
        Write("pieces/p.json", R"({"name": "P", "components": [{"type": "Marker", "id": 1}]})");
        // Not JSON at all, and accepted only because skipFolders in project.json lists solutions;
        // a test that rewrites the project file must keep that entry.
        Write("solutions/level_01.json", "not a template at all");
        Write("sounds/readme.txt", "{");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Folders are created first because an ofstream does not make them. Opening truncates an
    // existing file, which lets a test replace one from SetUp, and the temporary stream closes at
    // the end of the statement, so the text is written out before validation.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((dir / rel).parent_path());
        std::ofstream(dir / rel, std::ios::binary) << text;
    }
    int Validate(Lines& errors, const TypeRegistry& types = TestTypes()) {
        return ValidateAssets(dir.string(), types, TestAssets(), errors);
    }

    test::TempFolder temp{"tether_validate"};
    fs::path dir;
};

TEST_F(AssetValidatorTest, ValidAssetsGiveNoErrors) {
    Lines errors;
    EXPECT_EQ(Validate(errors), 0);
    EXPECT_EQ(errors, Lines{});
}

TEST_F(AssetValidatorTest, EveryBrokenFileIsReportedOnceWithItsOwnErrors) {
    Write("levels/sub/level_03.json", R"({"name": "Level", "components": [{"type": "Marker", "idd": 1}]})");
    Write("pieces/p.json", R"({"name": "P", "components": [{"type": "Marker", "id": "one"}]})");
    Write("pieces/loop.json", R"({"name": "Loop", "children": [{"template": "pieces/loop.json"}]})");
    Write("scenes/Broken.json", R"({"objects": [{"name": "X", "tag": "Nope"}]})");
    Write("materials.json", R"({"Red": {"_BaseColor": [1, 0]}})");
    // This replacement drops the layers list, which is what makes level_02's Handle unknown
    // although that file is unchanged.
    Write("project.json",
          R"({"tags": ["Shape"], "skipFolders": ["solutions"], "physics": {"fixedStep": -1}})");

    // Filled beforehand to show that lines are appended to the list and that the return value
    // counts the new ones alone: 11 lines expected, 10 returned.
    Lines errors{"an earlier line"};
    const int n = Validate(errors);
    const Lines expected{
        "an earlier line",
        "assets/project.json: physics.fixedStep: expected a number of seconds in (0, 1]",
        "assets/materials.json: Red: _BaseColor: expected a colour [r, g, b], [r, g, b, a] or "
        "\"#rrggbb[aa]\", or a "
        "number",
        // level_01 is checked first (file order): it names the broken piece, whose errors come with it.
        "assets/pieces/p.json: P: id: expected an integer",
        "assets/levels/level_01.json: Level/children[0]: template: template \"pieces/p.json\" has errors",
        "assets/levels/level_02.json: Level: layer: unknown layer \"Handle\"",
        "assets/levels/sub/level_03.json: Level: idd: unknown field of Marker",
        "assets/pieces/loop.json: Loop/children[0]: template: template \"pieces/loop.json\" includes itself: "
        "pieces/loop.json -> pieces/loop.json",
        "assets/scenes/Broken.json: X: tag: unknown tag \"Nope\" (tags are listed in assets/project.json)",
        "assets/scenes/Main.json: LM: pieces[0]: template \"levels/level_01.json\" has errors",
        "assets/scenes/Main.json: LM: pieces[1]: template \"levels/level_02.json\" has errors",
    };
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()) - 1);
}

TEST_F(AssetValidatorTest, MissingProjectFileAndFolderAreErrors) {
    // Without the project file the files are checked against default layers and tags, and fail on them.
    fs::remove(dir / "project.json");
    Lines errors;
    const int n = Validate(errors);
    EXPECT_EQ(n, static_cast<int>(errors.size()));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "assets/project.json: file not found");

    errors.clear();
    EXPECT_GE(ValidateAssets((dir / "nowhere").string(), TestTypes(), TestAssets(), errors), 1);
    EXPECT_EQ(errors.front(), "assets/project.json: file not found");
}

TEST_F(AssetValidatorTest, DeclarationsThatFilesCannotSetAreErrors) {
    // The files stay valid here, so the single error comes from adding Reserved. The registry is a
    // local object, which keeps that type out of the other tests.
    TypeRegistry types = TestTypes();
    types.Add<Reserved>();
    Lines errors;
    EXPECT_EQ(Validate(errors, types), 1);
    EXPECT_EQ(errors,
              Lines{"component type Reserved: type: a field cannot be named \"type\": component entries use "
                    "that key"});
}

}  // namespace

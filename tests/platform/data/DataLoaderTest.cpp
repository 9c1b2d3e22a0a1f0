// Scenes, templates, template instances and the world's scene loader.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "platform/core/Log.h"

using namespace tether;
using namespace datatest;

namespace {

// The two Watchers point at each other and into Board, which comes last, so both forward and
// backward references are needed. Slot holds a SpecialMarker with id 7 before a Marker with id 5,
// so a reference that names no component type shows which one it picks.
const char* kMainScene = R"({
  "objects": [
    {"name": "Main Camera", "position": [0, 10, -5], "rotation": [60, 0, 0],
     "components": [{"type": "Watcher", "value": 1, "peer": "Canvas/MovesText", "marker": "Board/Slot:SpecialMarker"}]},
    {"name": "Canvas", "layer": "Handle",
     "children": [{"name": "MovesText", "tag": "Finish",
                   "components": [{"type": "Watcher", "value": 2, "peer": "Main Camera", "marker": "Board/Slot"}]}]},
    {"name": "Board", "active": false,
     "children": [{"name": "Slot",
                   "components": [{"type": "SpecialMarker", "id": 7, "extra": 0.5}, {"type": "Marker", "id": 5}]}]}
  ]
})";

// The references are paths that start at the template's own root name, and one sits inside the
// nested timing record, so a copy needs its plain, list and nested references redirected.
const char* kPiece = R"({
  "name": "Piece",
  "components": [{"type": "AllKinds", "target": "Piece/Cell", "marker": "Piece/Cell", "targets": ["Piece", "Piece/Cell"],
                  "timing": {"anchor": "Piece/Cell"}}],
  "children": [{"name": "Cell", "position": [1, 0, 0], "components": [{"type": "Marker", "id": 3}]}]
})";

TEST_F(DataTest, SceneIsBuiltWholeBeforeItsObjectsAreCreated) {
    File("scenes/Main.json", kMainScene);
    // Comparing with an empty list prints the error lines on a mismatch. ASSERT stops here because
    // the later checks dereference objects that the scene must hold.
    ASSERT_EQ(SceneErrors("Main"), Lines{});

    // Roots in file order, parents before children; each saw its fields and references already set,
    // including references into roots added after it. Board is inactive: its objects are not created.
    EXPECT_EQ(Watcher::Seen(), (Lines{"Main Camera value=1 peer=MovesText marker=7 inScene=yes",
                                      "MovesText value=2 peer=Main Camera marker=7 inScene=yes"}));
    // Board is inactive but still a root, and its Slot was still reachable: the plain path
    // Board/Slot gave marker=7, the SpecialMarker listed first, as Ref<Marker> accepts a derived
    // type.
    ASSERT_EQ(world.roots().size(), 3u);
    GameObject* camera = world.roots()[0];
    GameObject* moves = world.Find("Canvas/MovesText");
    ASSERT_NE(moves, nullptr);
    EXPECT_EQ(camera->GetComponent<Watcher>()->peer.Get(), moves);
    EXPECT_EQ(moves->GetComponent<Watcher>()->peer.Get(), camera);
    EXPECT_EQ(moves->tag(), "Finish");
    // The file gives the layer by name; TestProject puts "Handle" at index 8.
    EXPECT_EQ(world.roots()[1]->layer(), 8);
    EXPECT_FALSE(world.roots()[2]->activeSelf());
    EXPECT_TRUE(VectorsEqual(camera->transform().position(), Vec3(0, 10, -5)));
    EXPECT_TRUE(VectorsEqual(camera->transform().localEulerAngles(), Vec3(60, 0, 0)));
}

TEST_F(DataTest, WorldLoadSceneBuildsTheFileAndAFailedSceneIsLeftEmptyWithALog) {
    File("scenes/Main.json", kMainScene);
    // Two separate mistakes in two objects: the load must go on after A's bad value and report B's
    // unknown type as well.
    File("scenes/Broken.json",
         R"({"objects": [{"name": "A", "components": [{"type": "Watcher", "value": "x"}]},
                                               {"name": "B", "components": [{"type": "Nope"}]}]})");
    world.LoadScene("Main");
    // The checks come after a Step, so the scene change only has to be complete once a frame has
    // run.
    world.Step(1.0 / 60);
    EXPECT_EQ(world.currentSceneName(), "Main");
    EXPECT_EQ(world.roots().size(), 3u);

    // The sink starts recording here, so the exact comparison below covers the lines of the failed
    // load alone.
    RecordingLogSink log;
    world.LoadScene("Broken");
    world.Step(1.0 / 60);
    EXPECT_TRUE(world.roots().empty());
    EXPECT_EQ(world.FindObjectOfType<Watcher>(), nullptr);
    // An object is named by its path and a field by its key. An entry of unknown type has no known
    // fields, so it is given by its index, components[0]. The summary line comes after the errors
    // of the file.
    EXPECT_EQ(log.lines,
              (Lines{"assets/scenes/Broken.json: A: value: expected an integer",
                     "assets/scenes/Broken.json: B: components[0]: unknown component type \"Nope\"",
                     "scene 'Broken' failed to load; the scene is left empty"}));
    // Nothing of the broken file survives the frame, in the scene or out of it.
    world.Step(1.0 / 60);
    // roots() alone would not show an object left outside the scene, as a template is.
    EXPECT_EQ(world.objectCount(), 0u);

    world.LoadScene("Missing");
    world.Step(1.0 / 60);
    // A search and not an exact comparison, because the sink still holds the three lines from the
    // Broken load.
    EXPECT_TRUE(log.Contains("assets/scenes/Missing.json: file not found"));
}

TEST_F(DataTest, TemplateIsLoadedOnceAndKeptOutOfTheScene) {
    File("levels/piece.json", kPiece);
    GameObject* root = Template("levels/piece.json");
    ASSERT_NE(root, nullptr);
    // Templates are cached by normalised path: "levels/./piece.json" becomes "levels/piece.json",
    // so both spellings give one tree and templatePaths lists one entry.
    EXPECT_EQ(Template("levels/./piece.json"), root);
    EXPECT_TRUE(root->isTemplate());
    EXPECT_EQ(root->transform().parent(), nullptr);
    EXPECT_TRUE(world.roots().empty());
    // The template's root does carry an AllKinds, so the null result shows that searches pass over
    // templates.
    EXPECT_EQ(world.FindObjectOfType<AllKinds>(), nullptr);
    EXPECT_EQ(loader->templatePaths(), Lines{"levels/piece.json"});
    EXPECT_EQ(TemplateErrors("levels/none.json"), Lines{"assets/levels/none.json: file not found"});
    // An absolute path is refused as a path, with no file label and a different message from the
    // missing file above.
    EXPECT_EQ(TemplateErrors("/etc/passwd"),
              Lines{"template path \"/etc/passwd\" is not a path inside assets/"});

    // Destroyed by someone: the next request loads it again.
    const Ref<GameObject> old(root);
    world.Destroy(root);
    // The Step completes the destruction; the cache must then notice that its root is gone and not
    // hand out a dead object.
    world.Step(1.0 / 60);
    GameObject* again = Template("levels/piece.json");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(old);
    EXPECT_NE(again->handle(), old.handle());
}

// A long list of templates (the game's levels) costs nothing until one is used; a path that names no
// file is still the scene's error, and a broken template is reported when it is used.
TEST_F(DataTest, TemplatesLoadedOnUseAreCheckedWithTheSceneAndLoadedWhenResolved) {
    File("levels/piece.json", kPiece);
    // The id is a string where Marker expects an integer, so the file exists but cannot be loaded.
    // That separates a check of the path from a full load.
    File("levels/broken.json", R"({"name": "Broken", "components": [{"type": "Marker", "id": "three"}]})");
    File(
        "scenes/Shelf.json",
        R"({"objects": [{"name": "S", "components": [{"type": "Shelf", "items": ["levels/piece.json", "levels/broken.json"]}]}]})");
    ASSERT_EQ(SceneErrors("Shelf"), Lines{});
    Shelf* shelf = world.FindObjectOfType<Shelf>();
    ASSERT_NE(shelf, nullptr);
    ASSERT_EQ(shelf->items.size(), 2u);
    // An unresolved entry has its path and a null root; Resolve needs the path later to find the
    // file.
    EXPECT_EQ(shelf->items[0].path, "levels/piece.json");
    EXPECT_FALSE(shelf->items[0].root);
    EXPECT_TRUE(loader->templatePaths().empty()) << "nothing is loaded with the scene";

    DataErrors errors;
    const TemplateRef piece = loader->Resolve(shelf->items[0], errors);
    ASSERT_TRUE(piece.root);
    EXPECT_TRUE(errors.ok());
    EXPECT_TRUE(piece.root->isTemplate());
    EXPECT_EQ(loader->Resolve(shelf->items[0], errors).root.Get(), piece.root.Get()) << "loaded once";
    // The errors object is the one passed to the successful calls above, so the single line below
    // also shows that they added nothing.
    const TemplateRef broken = loader->Resolve(shelf->items[1], errors);
    EXPECT_FALSE(broken.root);
    EXPECT_EQ(errors.lines(), Lines{"assets/levels/broken.json: Broken: id: expected an integer"});

    // A scene built after the load gets the loaded tree at once.
    File(
        "scenes/Again.json",
        R"({"objects": [{"name": "S", "components": [{"type": "Shelf", "items": ["levels/piece.json"]}]}]})");
    // The first shelf has to be gone before the next search, since FindObjectOfType could
    // otherwise return it. The loaded template is outside the scene and stays.
    world.Destroy(&shelf->gameObject());
    world.Step(1.0 / 60);
    ASSERT_EQ(SceneErrors("Again"), Lines{});
    EXPECT_EQ(world.FindObjectOfType<Shelf>()->items[0].root.Get(), piece.root.Get());

    File(
        "scenes/Missing.json",
        R"({"objects": [{"name": "S", "components": [{"type": "Shelf", "items": ["levels/none.json", "/etc/passwd"]}]}]})");
    // Load on use delays the reading of a template, not the check that its path is valid and names
    // a file, so both entries fail now, each under its list index.
    EXPECT_EQ(SceneErrors("Missing"),
              (Lines{"assets/scenes/Missing.json: S: items[0]: template file \"levels/none.json\" not found",
                     "assets/scenes/Missing.json: S: items[1]: template path \"/etc/passwd\" is not a path "
                     "inside assets/"}));

    // Loaded at once, as the validator has it: the broken template is the scene's error.
    World eager;
    DataLoader& all = InstallDataLoader(eager, TestSources());
    // The fixture's loader already holds piece.json, so a second world is used to start from
    // nothing. The switch is set before the scene is built, because that is when the templates are
    // then loaded.
    all.SetLoadTemplatesOnUse(false);
    all.SetFileText("levels/piece.json", kPiece);
    all.SetFileText("levels/broken.json",
                    R"({"name": "Broken", "components": [{"type": "Marker", "id": "three"}]})");
    all.SetFileText(
        "scenes/Shelf.json",
        R"({"objects": [{"name": "S", "components": [{"type": "Shelf", "items": ["levels/piece.json", "levels/broken.json"]}]}]})");
    const Lines eagerErrors = all.BuildScene("Shelf").lines();
    EXPECT_FALSE(eagerErrors.empty());
    // The path of a template that failed is listed too, and the order is the one in which the
    // shelf names them.
    EXPECT_EQ(all.templatePaths(), (Lines{"levels/piece.json", "levels/broken.json"}));
}

TEST_F(DataTest, InstancesOfALoadedTemplateAreIndependentWithInternalReferencesRemapped) {
    File("levels/piece.json", kPiece);
    File("scenes/S.json", R"({"objects": [{"name": "Holder"}]})");
    ASSERT_EQ(SceneErrors("S"), Lines{});
    GameObject* holder = world.roots()[0];
    DataErrors errors;
    // One copy is placed under a scene object and the other without a parent; both come from one
    // cached tree, so any shared state would show between them.
    GameObject* a = loader->Instantiate("levels/piece.json", &holder->transform(), errors);
    GameObject* b = loader->Instantiate("levels/piece.json", nullptr, errors);
    ASSERT_TRUE(errors.ok());
    ASSERT_TRUE(a && b);
    // Fetched after both copies were made, so the last checks show whether copying, or the edit of
    // one copy, altered the template.
    GameObject* tpl = Template("levels/piece.json");

    for (GameObject* copy : {a, b}) {
        SCOPED_TRACE(copy == a ? "a" : "b");
        EXPECT_FALSE(copy->isTemplate());
        auto* k = copy->GetComponent<AllKinds>();
        GameObject* cell = Child(copy, "Cell");
        ASSERT_NE(cell, nullptr);
        // In the template this target is the template's own Cell. A plain member copy would leave
        // it pointing there, and the copy would then act on the template.
        EXPECT_EQ(k->target.Get(), cell);
        EXPECT_EQ(k->marker.Get(), cell->GetComponent<Marker>());
        ASSERT_EQ(k->targets.size(), 2u);
        EXPECT_EQ(k->targets[0].Get(), copy);
        EXPECT_EQ(k->targets[1].Get(), cell);
        EXPECT_EQ(k->timing.anchor.Get(), cell);
    }
    EXPECT_EQ(a->transform().parent(), &holder->transform());
    // Setting 99 in one copy must leave 3 in the other and in the template, which holds only if
    // each has its own component.
    Child(a, "Cell")->GetComponent<Marker>()->id = 99;
    EXPECT_EQ(Child(b, "Cell")->GetComponent<Marker>()->id, 3);
    EXPECT_EQ(Child(tpl, "Cell")->GetComponent<Marker>()->id, 3);
    EXPECT_EQ(tpl->GetComponent<AllKinds>()->target.Get(), Child(tpl, "Cell"));
}

TEST_F(DataTest, TemplateInstancesTakeOverridesAndReferencesFromTheFileThatPlacesThem) {
    File("levels/piece.json", kPiece);
    // P1 has an override and an added child, P2 an added component. A path such as Level/P1/Cell
    // begins at the root of this file, not at the root of piece.json, although Cell comes from
    // there.
    File("levels/level.json", R"({
      "name": "Level",
      "components": [{"type": "AllKinds", "piece": "levels/piece.json", "pieces": ["levels/piece.json", null],
                      "marker": "Level/P2"}],
      "children": [
        {"name": "Holder"},
        {"template": "levels/piece.json", "name": "P1", "position": [2, 0, 0], "tag": "Shape",
         "components": [{"type": "AllKinds", "target": "Level/Holder", "count": 4}],
         "children": [{"name": "Extra", "components": [{"type": "Watcher", "peer": "Level/P1/Cell"}]}]},
        {"template": "levels/piece.json", "name": "P2", "components": [{"type": "Marker", "id": 9}]}
      ]
    })");
    GameObject* level = Template("levels/level.json");
    ASSERT_NE(level, nullptr);
    // Already loaded as a dependency of level.json, so this is the same cached tree that the
    // level's piece field holds.
    GameObject* piece = Template("levels/piece.json");
    auto* lk = level->GetComponent<AllKinds>();
    EXPECT_EQ(lk->piece.root.Get(), piece);
    EXPECT_EQ(lk->piece.path, "levels/piece.json");
    ASSERT_EQ(lk->pieces.size(), 2u);
    EXPECT_EQ(lk->pieces[0].root.Get(), piece);
    // A null entry keeps its place in the list as an empty reference, which is why the size is
    // still 2.
    EXPECT_FALSE(lk->pieces[1].root);

    GameObject* p1 = Child(level, "P1");
    GameObject* p2 = Child(level, "P2");
    ASSERT_TRUE(p1 && p2);
    // A copy placed inside a template is part of that template, so unlike a copy in a scene it is
    // marked as one.
    EXPECT_TRUE(p1->isTemplate());
    EXPECT_EQ(p1->tag(), "Shape");
    EXPECT_TRUE(VectorsEqual(p1->transform().localPosition(), Vec3(2, 0, 0)));
    // An entry whose type the copy already has changes just the fields it lists: target and count
    // are new, while marker keeps the value remapped from the template.
    auto* k1 = p1->GetComponent<AllKinds>();
    EXPECT_EQ(k1->target.Get(), Child(level, "Holder"));  // overridden
    EXPECT_EQ(k1->count, 4);
    EXPECT_EQ(k1->marker.Get(), Child(p1, "Cell")->GetComponent<Marker>());  // the copy's own, kept
    std::vector<AllKinds*> kinds;
    p1->GetComponents(kinds);
    EXPECT_EQ(kinds.size(), 1u);  // overridden, not added
    EXPECT_EQ(Child(p1, "Extra")->GetComponent<Watcher>()->peer.Get(), Child(p1, "Cell"));

    // P2's entry does not mention AllKinds, so the target still has to be remapped to P2's own
    // Cell, not left on P1's or the template's.
    auto* k2 = p2->GetComponent<AllKinds>();
    EXPECT_EQ(k2->target.Get(), Child(p2, "Cell"));
    ASSERT_NE(p2->GetComponent<Marker>(), nullptr);  // added: the piece's root has none
    EXPECT_EQ(p2->GetComponent<Marker>()->id, 9);
    // P2 has a Marker only through the entry that placed it, so the level's own references must be
    // resolved after the components added to its children exist.
    EXPECT_EQ(lk->marker.Get(), p2->GetComponent<Marker>());
    EXPECT_EQ(Template("levels/piece.json")->transform().childCount(),
              1u);  // the template itself is untouched
}

TEST_F(DataTest, AnInstanceAtTheTopOfASceneIsASceneRoot) {
    File("levels/piece.json", kPiece);
    File("scenes/S.json", R"({"objects": [{"template": "levels/piece.json"}, {"name": "After"}]})");
    ASSERT_EQ(SceneErrors("S"), Lines{});
    ASSERT_EQ(world.roots().size(), 2u);
    // The placed copy keeps its position in file order, ahead of After. The placement gives no
    // name, so the template's own is used.
    GameObject* root = world.roots()[0];
    EXPECT_EQ(root->name(), "Piece");
    EXPECT_EQ(root->transform().parent(), nullptr);
    EXPECT_TRUE(root->activeInHierarchy());
    EXPECT_EQ(root->GetComponent<AllKinds>()->target.Get(), Child(root, "Cell"));
}

TEST_F(DataTest, TemplatesThatIncludeThemselvesAreErrors) {
    // self.json reaches itself through a field, a.json and b.json through placed children; both
    // kinds of link have to be followed to find a loop.
    File("levels/self.json",
         R"({"name": "Self", "components": [{"type": "AllKinds", "piece": "levels/self.json"}]})");
    File("levels/a.json", R"({"name": "A", "children": [{"template": "levels/b.json"}]})");
    File("levels/b.json", R"({"name": "B", "children": [{"name": "C", "template": "levels/a.json"}]})");
    File(
        "scenes/S.json",
        R"({"objects": [{"name": "X", "components": [{"type": "AllKinds", "pieces": ["levels/a.json"]}]}]})");

    EXPECT_EQ(TemplateErrors("levels/self.json"),
              Lines{"assets/levels/self.json: Self: piece: template \"levels/self.json\" includes itself: "
                    "levels/self.json -> levels/self.json"});
    // Loading a.json starts b.json, which asks for a.json while that is still being loaded, and
    // this closes the loop. The line for b.json is written first, at the innermost point, then the
    // one for a.json as the failure travels outward. C is given by its name; the child in a.json
    // has none and is given as children[0].
    const Lines cycle{
        "assets/levels/b.json: B/C: template: template \"levels/a.json\" includes itself: "
        "levels/a.json -> levels/b.json -> levels/a.json",
        "assets/levels/a.json: A/children[0]: template: template \"levels/b.json\" has errors"};
    EXPECT_EQ(TemplateErrors("levels/a.json"), cycle);
    // Cached failures: asked again, the same errors and no new load.
    EXPECT_EQ(TemplateErrors("levels/a.json"), cycle);
    // The scene repeats the cached lines of a.json and then adds its own, so the cause is shown
    // before the place that used it.
    Lines scene = cycle;
    scene.push_back("assets/scenes/S.json: X: pieces[0]: template \"levels/a.json\" has errors");
    EXPECT_EQ(SceneErrors("S"), scene);
    EXPECT_TRUE(world.roots().empty());
}

TEST_F(DataTest, ReinstallingReplacesTheSourcesAndForgetsTemplates) {
    File("levels/piece.json", kPiece);
    GameObject* first = Template("levels/piece.json");
    DataSources s = TestSources();
    s.project.tags.push_back("Extra");
    // A second install refills the same loader, so the fixture's pointer stays valid. The piece
    // still has to load without errors below, so a text set through File must outlive the
    // reinstall.
    DataLoader& again = InstallDataLoader(world, std::move(s));
    EXPECT_EQ(&again, loader);
    EXPECT_TRUE(loader->sources().project.HasTag("Extra"));
    EXPECT_NE(Template("levels/piece.json"), first);
}

}  // namespace

namespace {

// Out-of-range numbers and failed data checks are errors of the file, named by object and field; the
// check runs after references are resolved (it sees the object a reference names, wherever it lies).
TEST_F(DataTest, RangesAndDataChecksRefuseTheFileWithTheirField) {
    File("scenes/Elsewhere.json", R"({"objects": []})");
    // A scene can be a file or a registered function, and SceneExists has to accept both, so one
    // of each is set up for the cases below.
    world.RegisterScene("Built", [](World&) { return true; });
    // The accepted cases touch the ends 1, 99 and 179.5, which are inclusive. 2000000000 still
    // fits in an int32_t, so it is the range that refuses it and not the integer type. Cases
    // without a next or target also show that empty ones raise no problem.
    const struct {
        const char* fields;
        Lines errors;
    } cases[] = {
        {R"("budget": 1, "angle": 179.5, "next": "Elsewhere")", {}},
        {R"("budget": 99, "next": "Built", "target": "Later")", {}},
        {R"("budget": 0)", {"assets/scenes/T.json: Box: budget: must be between 1 and 99"}},
        {R"("budget": 2000000000)", {"assets/scenes/T.json: Box: budget: must be between 1 and 99"}},
        {R"("angle": 0)", {"assets/scenes/T.json: Box: angle: must be between 0.5 and 179.5"}},
        {R"("angle": -1e30)", {"assets/scenes/T.json: Box: angle: must be between 0.5 and 179.5"}},
        {R"("next": "Nowhere")", {"assets/scenes/T.json: Box: next: names no scene"}},
        {R"("next": "../levels/x")", {"assets/scenes/T.json: Box: next: names no scene"}},
        {R"("target": "Plain")", {"assets/scenes/T.json: Box: target: has no Marker"}},
    };
    for (const auto& c : cases) {
        // Box comes first and its possible targets after it: Plain has no Marker, Later has one.
        const std::string text =
            std::string(R"({"objects": [{"name": "Box", "components": [{"type": "Bounded", )") + c.fields +
            R"(}]}, {"name": "Plain"},
                                   {"name": "Later", "components": [{"type": "Marker"}]}]})";
        // Scenes built by earlier cases stay in the world, so the count is compared with its value
        // just before. After the two accepted cases it is 6, and a refused file must leave it at
        // 6.
        const size_t before = world.roots().size();
        EXPECT_EQ(loader->BuildSceneText(text, "assets/scenes/T.json").lines(), c.errors) << c.fields;
        EXPECT_EQ(world.roots().size(), before + (c.errors.empty() ? 3 : 0)) << "a refused file adds nothing";
    }
}

}  // namespace

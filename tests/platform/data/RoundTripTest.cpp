// Every value kind read from a file, written back and read again.
#include <gtest/gtest.h>

#include "DataFixture.h"
#include "platform/data/DataWriter.h"

using namespace tether;
using namespace datatest;

namespace {

const char* kEveryKind = R"({
  "name": "Root",
  "components": [{"type": "AllKinds",
    "flag": true, "count": -42, "speed": 0.1, "label": "h\u00e9llo \"q\"", "size": [1.5, -2],
    "offset": [1, 2, 3e-7], "tint": "#ff800040", "turn": [10, 20, 30], "mask": ["Handle", "Obstacle"],
    "ease": "OutBack", "target": "Root/Child", "marker": "Root/Child:SpecialMarker",
    "piece": "pieces/p.json", "paint": "Red", "numbers": [1, 2, 3], "targets": ["Root", "Root/Child", null],
    "markers": [{"object": "Root/Child", "component": "Marker", "index": 1}, "Root/Child"],
    "pieces": ["pieces/p.json", null],
    "timing": {"duration": 0.25, "ease": "InQuad", "steps": [4, 5], "anchor": "Root/Child"},
    "timings": [{"duration": 3, "steps": []}, {"ease": "OutBack", "steps": [7], "anchor": null}]}],
  "children": [{"name": "Child", "layer": "Plane", "tag": "Shape", "active": false,
                "position": [0.5, -1, 2], "rotation": [0, 90, 0], "scale": [2, 2, 0.5],
                "components": [{"type": "SpecialMarker", "id": 1, "extra": 0.125},
                               {"type": "Marker", "id": 2, "enabled": false}]},
               {"name": "Layered", "layer": 13}]
})";

bool SameRotation(const Quat& a, const Quat& b) {
    // A quaternion and its negation are the same rotation, so the sign of the dot product is
    // dropped. For unit quaternions it is the cosine of half the angle between them, and this
    // limit lets through a difference of about 0.16 degrees, enough for rounding in the trip
    // through Euler angles.
    return std::abs(glm::dot(a, b)) > 1 - 1e-6f;
}

// Checks every value of kEveryKind on a loaded copy.
void CheckEveryKind(GameObject* root, GameObject* piece) {
    // A failed ASSERT leaves only this helper; the calling test carries on after it.
    ASSERT_NE(root, nullptr);
    GameObject* child = &root->transform().Find("Child")->gameObject();
    auto* k = root->GetComponent<AllKinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->flag);
    EXPECT_EQ(k->count, -42);
    EXPECT_EQ(k->speed, 0.1f);
    EXPECT_EQ(k->label, "h\u00e9llo \"q\"");
    EXPECT_EQ(k->size, Vec2(1.5f, -2));
    EXPECT_EQ(k->offset, Vec3(1, 2, 3e-7f));
    // From "#ff800040": ff is 255/255, 80 is 128, 00 is 0 and 40 is 64.
    EXPECT_EQ(k->tint, Color(1, 128 / 255.0f, 0, 64 / 255.0f));
    EXPECT_TRUE(SameRotation(k->turn, EulerToQuat({10, 20, 30})));
    // The mask is written as layer names and held as bits: "Handle" is layer 8 and "Obstacle"
    // layer 10, giving 256 + 1024 = 1280.
    EXPECT_EQ(k->mask, LayerMask((1u << 8) | (1u << 10)));
    EXPECT_EQ(k->ease, Ease::OutBack);
    // The child is looked up under the root passed in, so a reloaded copy whose references led
    // back to the first copy would fail here.
    EXPECT_EQ(k->target.Get(), child);
    EXPECT_EQ(k->marker.Get(), child->GetComponent<SpecialMarker>());
    // Both copies are checked against one piece, so loading the same path again must give the same
    // template root and not a new one.
    EXPECT_EQ(k->piece.root.Get(), piece);
    EXPECT_EQ(k->piece.path, "pieces/p.json");
    ASSERT_NE(k->paint, nullptr);
    EXPECT_EQ(k->paint->name, "Red");
    EXPECT_EQ(k->numbers, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(k->targets.size(), 3u);
    EXPECT_EQ(k->targets[0].Get(), root);
    EXPECT_EQ(k->targets[1].Get(), child);
    // A null entry keeps its place in the list: dropping it would shift later entries and make the
    // size 2.
    EXPECT_FALSE(k->targets[2]);
    ASSERT_EQ(k->markers.size(), 2u);
    EXPECT_EQ(k->markers[0]->id, 2);  // the second Marker-like component: the plain Marker
    EXPECT_EQ(k->markers[1]->id, 1);  // the first: the SpecialMarker
    ASSERT_EQ(k->pieces.size(), 2u);
    EXPECT_EQ(k->pieces[0].root.Get(), piece);
    EXPECT_FALSE(k->pieces[1].root);
    EXPECT_EQ(k->timing.duration, 0.25f);
    EXPECT_EQ(k->timing.ease, Ease::InQuad);
    EXPECT_EQ(k->timing.steps, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(k->timing.anchor.Get(), child);
    ASSERT_EQ(k->timings.size(), 2u);
    EXPECT_EQ(k->timings[0].duration, 3.0f);
    EXPECT_EQ(k->timings[0].ease, Ease::Linear);  // left out: the default
    EXPECT_TRUE(k->timings[0].steps.empty());
    // The second timing leaves out its duration, so 1 is the default, just as Linear is for the
    // ease left out of the first.
    EXPECT_EQ(k->timings[1].duration, 1.0f);
    EXPECT_EQ(k->timings[1].steps, (std::vector<int32_t>{7}));
    EXPECT_FALSE(k->timings[1].anchor);

    EXPECT_EQ(child->layer(), 9);
    EXPECT_EQ(child->tag(), "Shape");
    EXPECT_FALSE(child->activeSelf());
    EXPECT_EQ(child->transform().localPosition(), Vec3(0.5f, -1, 2));
    EXPECT_TRUE(SameRotation(child->transform().localRotation(), EulerToQuat({0, 90, 0})));
    EXPECT_EQ(child->transform().localScale(), Vec3(2, 2, 0.5f));
    EXPECT_EQ(child->GetComponent<SpecialMarker>()->extra, 0.125f);
    // Asking for Marker also collects the derived SpecialMarker, in the order the file lists them.
    // The first has no "enabled" key and so is enabled.
    std::vector<Marker*> markers;
    child->GetComponents(markers);
    ASSERT_EQ(markers.size(), 2u);
    EXPECT_TRUE(markers[0]->enabled());
    EXPECT_FALSE(markers[1]->enabled());
    // This layer is given as a number instead of a name, and must come back as 13 after writing
    // too.
    EXPECT_EQ(root->transform().Find("Layered")->gameObject().layer(), 13);
}

TEST_F(DataTest, EveryValueKindSurvivesAWriteAndAReload) {
    File("pieces/p.json", R"({"name": "P"})");
    File("pieces/every.json", kEveryKind);
    GameObject* piece = Template("pieces/p.json");
    GameObject* first = Template("pieces/every.json");
    {
        SCOPED_TRACE("read from the authored file");
        CheckEveryKind(first, piece);
    }

    // The writer gets the loader's own project and assets, so it turns layers and materials back
    // into the names the loader will look up.
    DataWriter writer(loader->sources().project, loader->sources().assets);
    DataErrors errors;
    const std::string written = writer.WriteTemplate(*first, "assets/pieces/written.json", errors);
    ASSERT_TRUE(errors.ok()) << testing::PrintToString(errors.lines());
    File("pieces/written.json", written);
    // The written text is loaded under a path of its own, so this copy comes from that text and
    // not from every.json.
    GameObject* second = Template("pieces/written.json");
    {
        SCOPED_TRACE("read from the written file:\n" + written);
        CheckEveryKind(second, piece);
    }
    // Writing the reloaded copy gives the same text: nothing drifts from one round to the next.
    EXPECT_EQ(writer.WriteTemplate(*second, "assets/pieces/written.json", errors), written);
    EXPECT_TRUE(errors.ok());
}

TEST_F(DataTest, ASceneWritesBackAsAScene) {
    // "A" refers to "B/C", which stands later in the file, so references can only be resolved once
    // the objects they name exist.
    File("scenes/Two.json", R"({"objects": [{"name": "A", "components": [{"type": "Watcher", "peer": "B/C"}]},
                                            {"name": "B", "children": [{"name": "C"}]}]})");
    ASSERT_EQ(SceneErrors("Two"), Lines{});
    DataWriter writer(loader->sources().project, loader->sources().assets);
    DataErrors errors;
    // Taken before the copy is loaded, so the list holds just the two roots of the first scene.
    std::vector<const GameObject*> roots(world.roots().begin(), world.roots().end());
    const std::string text = writer.WriteScene(roots, "assets/scenes/Copy.json", errors);
    EXPECT_TRUE(errors.ok());
    File("scenes/Copy.json", text);
    ASSERT_EQ(SceneErrors("Copy"), Lines{});
    // The second load adds to the world instead of replacing it: roots 0 and 1 are the originals,
    // 2 and 3 the copies of A and B.
    ASSERT_EQ(world.roots().size(), 4u);
    // The copied A must point at the C under the copied B. The first scene's C has the same path
    // and is still in the world, so comparing names would not tell them apart.
    EXPECT_EQ(world.roots()[2]->GetComponent<Watcher>()->peer.Get(),
              &world.roots()[3]->transform().GetChild(0)->gameObject());
}

TEST_F(DataTest, WhatAFileCannotSayIsAWriteError) {
    GameObject* root = world.CreateDetached("R");
    GameObject* twin1 = world.CreateDetached("Twin");
    GameObject* twin2 = world.CreateDetached("Twin");
    // Two children with one name under one parent share the path "R/Twin", so a reference to
    // either cannot be written as a path.
    twin1->transform().SetParent(&root->transform(), false);
    twin2->transform().SetParent(&root->transform(), false);
    GameObject* outside = world.CreateObject("Outside");
    auto* k = root->AddComponent<AllKinds>();
    k->target = outside;
    k->targets = {Ref<GameObject>(twin2)};
    k->paint = std::make_shared<Paint>(Paint{"Unnamed"});
    k->piece.root = twin1;  // built in code: no file to name
    // 7 stands for an ease that has no name to write.
    k->ease = static_cast<Ease>(7);

    // With empty resolvers the writer has no way to find a name for the material.
    DataWriter writer(loader->sources().project, AssetResolvers{});
    DataErrors errors;
    const std::string text = writer.WriteTemplate(*root, "assets/x.json", errors);
    // The errors follow the order in which these fields stand in kEveryKind, not the order of the
    // assignments above. Each fault is reported, so one does not stop the rest from being checked.
    EXPECT_EQ(errors.lines(),
              (Lines{"assets/x.json: R: ease: value 7 has no name",
                     "assets/x.json: R: target: refers to \"Outside\", which is not in this file",
                     "assets/x.json: R: piece: the template was not loaded from a file",
                     "assets/x.json: R: paint: cannot name this material",
                     "assets/x.json: R: targets[0]: the object path \"R/Twin\" is ambiguous: rename one "
                     "of its 2 objects"}));
    // Text is returned in spite of the errors, with null where a reference could not be written.
    // Callers have to look at the errors to know that something was lost.
    EXPECT_NE(text.find("\"target\": null"), std::string::npos);
}

}  // namespace

// Transforms keep their world values (position, rotation, scale, matrix) and a world stamp between
// reads. Every route by which a pose can change must reach the objects below it, and only them: each
// read must give the very bits the formulas give from the local poses, and the stamp must change
// exactly where the world pose did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/World.h"

using namespace tether;

namespace {

// The world values from the local poses alone, by the formulas Transform documents.
Vec3 RefPoint(const Transform& t, const Vec3& p) {
    const Vec3 local = t.localRotation() * (t.localScale() * p) + t.localPosition();
    return t.parent() ? RefPoint(*t.parent(), local) : local;
}
Vec3 RefPosition(const Transform& t) {
    return t.parent() ? RefPoint(*t.parent(), t.localPosition()) : t.localPosition();
}
Quat RefRotation(const Transform& t) {
    return t.parent() ? glm::normalize(RefRotation(*t.parent()) * t.localRotation()) : t.localRotation();
}
Vec3 RefScale(const Transform& t) {
    return t.parent() ? RefScale(*t.parent()) * t.localScale() : t.localScale();
}
Mat4 RefMatrix(const Transform& t) {
    const Mat4 local = glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
                       glm::scale(Mat4(1.0f), t.localScale());
    return t.parent() ? RefMatrix(*t.parent()) * local : local;
}

template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Root (turned, scaled) > Mid > Leaf, Mid > Sibling; Other elsewhere; Loose is outside the scene.
struct Tree {
    Tree() {
        root = world.CreateObject("Root");
        mid = world.CreateObject("Mid", &root->transform());
        leaf = world.CreateObject("Leaf", &mid->transform());
        sibling = world.CreateObject("Sibling", &mid->transform());
        other = world.CreateObject("Other");
        loose = world.CreateDetached("Loose");
        root->transform().SetLocalPosition({1, 2, 3});
        root->transform().SetLocalEulerAngles({0, 30, 0});
        root->transform().SetLocalScale({2, 2, 2});
        mid->transform().SetLocalPosition({0.5f, 0, -1});
        mid->transform().SetLocalEulerAngles({10, 0, 20});
        leaf->transform().SetLocalPosition({0.25f, 1, 0});
        leaf->transform().SetLocalScale({1, 3, 1});
        sibling->transform().SetLocalPosition({-1, 0, 0});
        other->transform().SetLocalPosition({7, 0, 0});
        other->transform().SetLocalEulerAngles({0, 0, 45});
        loose->transform().SetLocalPosition({0, 4, 0});
    }

    std::vector<GameObject*> All() const {
        std::vector<GameObject*> out = {root, mid, leaf, sibling, other, loose};
        for (GameObject* o : extra) out.push_back(o);
        return out;
    }
    // Reads every cached value (so that the caches are full) and returns each object's stamp.
    std::map<std::string, uint64_t> ReadAll() const {
        std::map<std::string, uint64_t> stamps;
        for (GameObject* o : All()) {
            const Transform& t = o->transform();
            (void)t.position();
            (void)t.rotation();
            (void)t.lossyScale();
            (void)t.localToWorldMatrix();
            stamps[o->name()] = t.worldStamp();
        }
        return stamps;
    }
    void ExpectCurrent(const std::string& route) const {
        for (GameObject* o : All()) {
            const Transform& t = o->transform();
            SCOPED_TRACE(route + ": " + o->name());
            EXPECT_TRUE(SameBits(t.position(), RefPosition(t)));
            EXPECT_TRUE(SameBits(t.rotation(), RefRotation(t)));
            EXPECT_TRUE(SameBits(t.lossyScale(), RefScale(t)));
            EXPECT_TRUE(SameBits(t.localToWorldMatrix(), RefMatrix(t)));
        }
    }

    World world;
    GameObject *root, *mid, *leaf, *sibling, *other, *loose;
    std::vector<GameObject*> extra;  // made by a route
};

struct Route {
    const char* name;
    std::function<void(Tree&)> change;
    std::vector<std::string> moved;  // objects whose world pose changed (stamps must change)
};

TEST(TransformCache, EveryChangeReachesExactlyTheObjectsBelowIt) {
    using T = Tree;
    const std::vector<Route> routes = {
        {"leaf local position",
         [](T& f) {
             f.leaf->transform().SetLocalPosition({0, 0, 2});
         },
         {"Leaf"}},
        {"mid local rotation",
         [](T& f) {
             f.mid->transform().SetLocalEulerAngles({0, 90, 0});
         },
         {"Mid", "Leaf", "Sibling"}},
        {"root local scale",
         [](T& f) {
             f.root->transform().SetLocalScale({1, 0.5f, 1});
         },
         {"Root", "Mid", "Leaf", "Sibling"}},
        {"mid world position",
         [](T& f) {
             f.mid->transform().SetPosition({3, 3, 3});
         },
         {"Mid", "Leaf", "Sibling"}},
        {"leaf world rotation",
         [](T& f) {
             f.leaf->transform().SetRotation(EulerToQuat({0, 0, 90}));
         },
         {"Leaf"}},
        {"leaf to another parent, world pose kept",
         [](T& f) { f.leaf->transform().SetParent(&f.other->transform(), true); },
         {"Leaf"}},
        {"mid to another parent, local pose kept",
         [](T& f) { f.mid->transform().SetParent(&f.other->transform(), false); },
         {"Mid", "Leaf", "Sibling"}},
        {"leaf to the scene root", [](T& f) { f.leaf->transform().SetParent(nullptr, false); }, {"Leaf"}},
        {"children detached", [](T& f) { f.mid->transform().DetachChildren(); }, {"Leaf", "Sibling"}},
        {"detached tree added under mid",
         [](T& f) { f.world.AddToScene(f.loose, &f.mid->transform()); },
         {"Loose"}},
        {"copy of mid under other",
         [](T& f) {
             GameObject* copy = f.world.Instantiate(*f.mid, &f.other->transform());
             copy->SetName("Copy");
             f.extra.push_back(copy);
             for (size_t i = 0; i < copy->transform().childCount(); ++i) {
                 GameObject& child = copy->transform().GetChild(i)->gameObject();
                 child.SetName("Copy" + child.name());
                 f.extra.push_back(&child);
             }
         },
         {}},
        {"an object made under leaf",
         [](T& f) {
             f.extra.push_back(f.world.CreateObject("Made", &f.leaf->transform()));
             f.extra.back()->transform().SetLocalPosition({0, 0, 1});
         },
         {}},
        {"mid deactivated, moved, activated",
         [](T& f) {
             f.mid->SetActive(false);
             f.mid->transform().SetLocalPosition({0, -2, 0});
             f.mid->SetActive(true);
         },
         {"Mid", "Leaf", "Sibling"}},
        {"leaf destroyed", [](T& f) { f.world.Destroy(f.leaf); }, {}},
    };
    for (const Route& r : routes) {
        Tree f;
        const auto before = f.ReadAll();
        r.change(f);
        f.world.Step(1.0 / 60.0);
        if (r.name == std::string("leaf destroyed")) {
            // Gone at the end of the frame: the others read on, unchanged.
            for (GameObject* o : {f.root, f.mid, f.sibling, f.other})
                EXPECT_EQ(o->transform().worldStamp(), before.at(o->name())) << o->name();
            continue;
        }
        f.ExpectCurrent(r.name);
        for (GameObject* o : f.All()) {
            if (!before.count(o->name())) continue;  // made by the route
            const bool moved = std::find(r.moved.begin(), r.moved.end(), o->name()) != r.moved.end();
            EXPECT_EQ(o->transform().worldStamp() != before.at(o->name()), moved)
                << r.name << ": " << o->name();
        }
        // The objects a route made are current from their first read, and keep their stamps until moved.
        for (GameObject* o : f.extra) {
            const uint64_t stamp = o->transform().worldStamp();
            EXPECT_NE(stamp, 0u);
            EXPECT_EQ(o->transform().worldStamp(), stamp);
        }
    }
}

// Stamps are read by several users at different times; a change is seen by each user at its next read,
// whichever objects were read in between, and however many changes came first.
TEST(TransformCache, EachReaderSeesEveryChangeWhateverWasReadBetween) {
    Tree f;
    GameObject *root = f.root, *mid = f.mid, *leaf = f.leaf, *sibling = f.sibling;
    const uint64_t leafSeen = leaf->transform().worldStamp();
    const uint64_t siblingSeen = sibling->transform().worldStamp();
    mid->transform().SetLocalPosition({0, 1, 0});
    (void)mid->transform().worldStamp();  // another user reads the parent only
    mid->transform().SetLocalPosition({0, 2, 0});
    root->transform().SetLocalPosition({0, 0, 9});
    (void)root->transform().position();
    EXPECT_NE(leaf->transform().worldStamp(), leafSeen);
    EXPECT_TRUE(SameBits(leaf->transform().localToWorldMatrix(), RefMatrix(leaf->transform())));
    const uint64_t leafNow = leaf->transform().worldStamp();
    root->transform().SetLocalPosition({0, 0, 8});
    EXPECT_NE(sibling->transform().worldStamp(), siblingSeen);
    EXPECT_NE(leaf->transform().worldStamp(), leafNow) << "a change after the last read";
    EXPECT_TRUE(SameBits(sibling->transform().position(), RefPosition(sibling->transform())));
    // Stamps are never reused: no two objects, and no two poses of one object, share one.
    EXPECT_NE(leaf->transform().worldStamp(), sibling->transform().worldStamp());
}

}  // namespace

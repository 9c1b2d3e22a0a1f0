/*
 * Supplies the component types, records, shared assets and project settings that a data loader
 * needs to read the test files. A component's static Describe, where it has one, binds a file key
 * to a member through a member pointer, and some add rules: required, range, load on use, or a
 * data check on the filled object. TestTypes gathers components into a registry, and TestSources
 * joins it with the assets and settings into the value handed to the loader's install call.
 * Watcher's records and the two paints are static, so they are shared between worlds in one
 * process.
 */
#pragma once
// Component types for the data module's tests: between them they declare a field of every value kind.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/TypeInfo.h"
#include "platform/data/AssetResolvers.h"
#include "platform/data/DataSources.h"

namespace datatest {

using namespace tether;

enum class Ease { Linear, InQuad, OutBack };
// The names follow the enumerator values, so a name's index is its value: "OutBack" is index 2.
// The argument only picks the overload, and the array is static because the returned span does not
// own it.
inline std::span<const char* const> EnumNames(Ease) {
    static const char* const kNames[] = {"Linear", "InQuad", "OutBack"};
    return kNames;
}

// A shared asset of kind "material".
struct Paint {
    // Has to equal the kind that TestAssets registers, since that string links a field of this
    // type to its resolver.
    static constexpr const char* kAssetType = "material";
    std::string name;
};

// A plain record with a nested list and a reference, as tween settings and goal lists are.
struct Timing {
    // A plain struct is described with StructBuilder, not FieldBuilder, and can then be nested in
    // a component or held in a list, as AllKinds does with timing and timings.
    static void Describe(StructBuilder<Timing>& b) {
        b.Field<&Timing::duration>("duration");
        b.Field<&Timing::ease>("ease");
        b.Field<&Timing::steps>("steps");
        b.Field<&Timing::anchor>("anchor");
    }
    float duration = 1;
    Ease ease = Ease::Linear;
    std::vector<int32_t> steps;
    Ref<GameObject> anchor;
};

class Marker : public Component {
  public:
    static constexpr const char* kTypeName = "Marker";
    static void Describe(FieldBuilder<Marker>& b) { b.Field<&Marker::id>("id"); }
    int32_t id = 0;
};

// The Base alias names the parent type, and Describe adds just extra. Files still set id on a
// SpecialMarker, so the parent's fields come in through the alias.
class SpecialMarker : public Marker {
  public:
    using Base = Marker;
    static constexpr const char* kTypeName = "SpecialMarker";
    static void Describe(FieldBuilder<SpecialMarker>& b) { b.Field<&SpecialMarker::extra>("extra"); }
    float extra = 0;
};

// Not a Marker: for references that name a component of the wrong type.
class Other : public Component {
  public:
    static constexpr const char* kTypeName = "Other";
};

// Integers, references, templates and records appear both singly and as list elements, so one
// component reaches both ways of reading them.
class AllKinds : public Component {
  public:
    static constexpr const char* kTypeName = "AllKinds";
    static void Describe(FieldBuilder<AllKinds>& b) {
        b.Field<&AllKinds::flag>("flag");
        b.Field<&AllKinds::count>("count");
        b.Field<&AllKinds::speed>("speed");
        b.Field<&AllKinds::label>("label");
        b.Field<&AllKinds::size>("size");
        b.Field<&AllKinds::offset>("offset");
        b.Field<&AllKinds::tint>("tint");
        // Files give this rotation as three numbers, as in "turn": [0, 45, 0], although the member
        // is a quaternion.
        b.Field<&AllKinds::turn>("turn");
        b.Field<&AllKinds::mask>("mask");
        b.Field<&AllKinds::ease>("ease");
        b.Field<&AllKinds::target>("target");
        b.Field<&AllKinds::marker>("marker");
        b.Field<&AllKinds::piece>("piece");
        b.Field<&AllKinds::paint>("paint");
        b.Field<&AllKinds::numbers>("numbers");
        b.Field<&AllKinds::targets>("targets");
        b.Field<&AllKinds::markers>("markers");
        b.Field<&AllKinds::pieces>("pieces");
        b.Field<&AllKinds::timing>("timing");
        b.Field<&AllKinds::timings>("timings");
    }
    bool flag = false;
    int32_t count = 0;
    float speed = 0;
    std::string label;
    Vec2 size{0, 0};
    Vec3 offset{0, 0, 0};
    Color tint;
    Quat turn{1, 0, 0, 0};
    LayerMask mask;
    Ease ease = Ease::Linear;
    Ref<GameObject> target;
    Ref<Marker> marker;
    TemplateRef piece;
    // Ownership is shared: two components that name "Red" hold the same Paint.
    std::shared_ptr<Paint> paint;
    std::vector<int32_t> numbers;
    std::vector<Ref<GameObject>> targets;
    std::vector<Ref<Marker>> markers;
    std::vector<TemplateRef> pieces;
    Timing timing;
    std::vector<Timing> timings;
};

// The field that design.md's example error names.
class HandleProbe : public Component {
  public:
    // "Handle" is also the name of a layer in TestProject. The two are looked up separately, so
    // one file can use both.
    static constexpr const char* kTypeName = "Handle";
    static void Describe(FieldBuilder<HandleProbe>& b) {
        b.Field<&HandleProbe::moveSpeed>("moveSpeed").Required();
        b.Field<&HandleProbe::base>("base").Required();
        b.Field<&HandleProbe::timing>("timing");
    }
    float moveSpeed = 0;
    Ref<Marker> base;
    Timing timing;
};

struct RequiredTiming {
    static void Describe(StructBuilder<RequiredTiming>& b) {
        // Needy marks pieces as required but not timing, while duration inside timing is required,
        // so this rule is declared one level down.
        b.Field<&RequiredTiming::duration>("duration").Required();
    }
    float duration = 0;
};

class Needy : public Component {
  public:
    static constexpr const char* kTypeName = "Needy";
    static void Describe(FieldBuilder<Needy>& b) {
        b.Field<&Needy::pieces>("pieces").Required();
        b.Field<&Needy::timing>("timing");
    }
    std::vector<TemplateRef> pieces;
    RequiredTiming timing;
};

// Records what it saw of its fields when it was created.
class Watcher : public Component {
  public:
    static constexpr const char* kTypeName = "Watcher";
    static void Describe(FieldBuilder<Watcher>& b) {
        b.Field<&Watcher::peer>("peer");
        b.Field<&Watcher::marker>("marker");
        b.Field<&Watcher::value>("value");
    }
    Ref<GameObject> peer;
    Ref<Marker> marker;
    int32_t value = 0;
    // A function-local static gives one list for the whole process. It is returned by reference so
    // that the fixture can clear it and OnCreated can append to it.
    static std::vector<std::string>& Seen() {
        static std::vector<std::string> seen;
        return seen;
    }

  protected:
    void OnCreated() override {
        // Fields and references must be filled before this runs, as the line is written once and
        // not updated. For MovesText with value 2, peer Main Camera and a marker with id 7 it
        // reads "MovesText value=2 peer=Main Camera marker=7 inScene=yes"; an empty reference
        // gives "none".
        Seen().push_back(gameObject().name() + " value=" + std::to_string(value) +
                         " peer=" + (peer ? peer->name() : std::string("none")) +
                         " marker=" + (marker ? std::to_string(marker->id) : std::string("none")) +
                         " inScene=" + (gameObject().isTemplate() ? "no" : "yes"));
    }
};

// An asset kind that the tests register no resolver for.
struct Clip {
    static constexpr const char* kAssetType = "clip";
};

class Speaker : public Component {
  public:
    static constexpr const char* kTypeName = "Speaker";
    static void Describe(FieldBuilder<Speaker>& b) { b.Field<&Speaker::clip>("clip"); }
    std::shared_ptr<Clip> clip;
};

// A type declaring a field under a key that component entries reserve.
class Reserved : public Component {
  public:
    static constexpr const char* kTypeName = "Reserved";
    // A component entry already uses "type" for the name of the component, so the key would have
    // two meanings. TestTypes leaves this type out, and a test that wants it has to register it.
    static void Describe(FieldBuilder<Reserved>& b) { b.Field<&Reserved::type>("type"); }
    std::string type;
};

// Numbers with ranges and a data check, as a level's budget and a boot object's next scene are.
class Bounded : public Component {
  public:
    static constexpr const char* kTypeName = "Bounded";
    static void Describe(FieldBuilder<Bounded>& b) {
        // The limits are inclusive: 1 and 99 pass, 0 does not. The defaults 5 and 60 lie inside
        // their ranges.
        b.Field<&Bounded::budget>("budget").Range(1, 99);
        b.Field<&Bounded::angle>("angle").Range(0.5, 179.5);
        b.Field<&Bounded::next>("next");
        b.Field<&Bounded::target>("target");
    }
    // Needs resolved references, because it looks at the target's components. An empty next or
    // target counts as not set and is passed over. The two checks are independent, so one object
    // can get both problems.
    static void CheckData(const Bounded& self, DataCheck& check) {
        if (!self.next.empty() && !check.SceneExists(self.next)) check.Problem("next", "names no scene");
        if (self.target && !self.target->GetComponent<Marker>()) check.Problem("target", "has no Marker");
    }
    int32_t budget = 5;
    float angle = 60;
    std::string next;
    Ref<GameObject> target;
};

// A type with its own data check: a required reference, a value range, and a sibling it needs.
class Gauge : public Component {
  public:
    static constexpr const char* kTypeName = "Gauge";
    static void Describe(FieldBuilder<Gauge>& b) {
        b.Field<&Gauge::target>("target").Required();
        b.Field<&Gauge::steps>("steps");
    }
    // CheckData may also take FieldProblems in place of the DataCheck that Bounded uses. Steps of
    // 11 gives "must be 1 to 10, not 11", and with no early return a missing Marker is reported as
    // well.
    static void CheckData(const Gauge& g, FieldProblems& problems) {
        if (g.steps < 1 || g.steps > 10)
            problems.Add("steps", "must be 1 to 10, not " + std::to_string(g.steps));
        // Reads a sibling through the owner, so the component must already be attached. Here
        // "marker" is a label for the problem, not a declared field of Gauge.
        if (!g.gameObject().GetComponent<Marker>()) problems.Add("marker", "the object carries no Marker");
    }
    Ref<GameObject> target;
    int32_t steps = 1;
};

// A list of templates loaded when first used, as the game's list of levels is.
class Shelf : public Component {
  public:
    static constexpr const char* kTypeName = "Shelf";
    // LoadedOnUse leaves an item with its path and a null root until Resolve is called, unless the
    // template is loaded already or the loader is set to load at once.
    static void Describe(FieldBuilder<Shelf>& b) { b.Field<&Shelf::items>("items").Required().LoadedOnUse(); }
    std::vector<TemplateRef> items;
};

// A component type in this header can be used in a test file only once it is registered, here or
// by the test itself.
inline TypeRegistry TestTypes() {
    TypeRegistry r;
    r.Add<Marker>();
    r.Add<SpecialMarker>();
    r.Add<Other>();
    r.Add<AllKinds>();
    r.Add<HandleProbe>();
    r.Add<Needy>();
    r.Add<Watcher>();
    r.Add<Speaker>();
    r.Add<Bounded>();
    r.Add<Gauge>();
    r.Add<Shelf>();
    return r;
}

// Paints "Red" and "Blue", shared: the same name always gives the same asset.
inline AssetResolvers TestAssets() {
    // Static, so the paints outlive each world and two loaders give the same pointer for "Red".
    // The lambda can also use them without a capture for that reason.
    static auto red = std::make_shared<Paint>(Paint{"Red"});
    static auto blue = std::make_shared<Paint>(Paint{"Blue"});
    AssetResolvers a;
    // A kind has two functions: name to asset, with null for an unknown name, and asset back to
    // name. The second casts from void with no check of the type, so it must be given a Paint.
    a.Register(
        "material",
        [](std::string_view name) -> std::shared_ptr<void> {
            if (name == "Red") return red;
            if (name == "Blue") return blue;
            return nullptr;
        },
        [](const std::shared_ptr<void>& asset) { return static_cast<const Paint*>(asset.get())->name; });
    return a;
}

inline ProjectSettings TestProject() {
    ProjectSettings p;
    p.layers[8] = "Handle";
    p.layers[9] = "Plane";
    p.layers[10] = "Obstacle";
    p.tags = {"Finish", "Shape"};
    return p;
}

// The default directory does not exist, so a file is found only if its text was set on the loader.
// Tests that expect "file not found" rely on this.
inline DataSources TestSources(std::string assetsDir = "/nonexistent-assets") {
    return DataSources{std::move(assetsDir), TestTypes(), TestAssets(), TestProject()};
}

}  // namespace datatest

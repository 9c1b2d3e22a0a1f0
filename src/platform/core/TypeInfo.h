#pragma once
// Field declarations: each component type (and each plain record used as a field) declares its fields
// once, here, and the data loader, the validator and template copying all read that declaration.
//
//   class Door : public Component {
//   public:
//       static constexpr const char* kTypeName = "Door";
//       static void Describe(FieldBuilder<Door>& b) {
//           b.Field<&Door::openPos>("openPos");
//           b.Field<&Door::tweenSettings>("tweenSettings");
//       }
//       Vec3 openPos{};
//       TweenSettings tweenSettings;
//   };
//
// A C++ type maps to a ValueType through ValueTypeOf<T>: the scalars, vectors, colours, rotations
// (Euler degrees in files), layer masks, enums (with `EnumNames(E{})` found by lookup), references to
// objects and components, templates, shared assets (`T::kAssetType`), lists of any of these, and
// records with a `static void Describe(StructBuilder<S>&)`.
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace tether {

class Component;
class GameObject;
struct TypeInfo;

// A set of physics layers as a bit mask (layer n is bit n).
struct LayerMask {
    uint32_t value = 0;
    constexpr LayerMask() = default;
    constexpr explicit LayerMask(uint32_t v) : value(v) {}
    static constexpr LayerMask All() { return LayerMask(0xffffffffu); }
    static constexpr LayerMask Only(int layer) { return LayerMask(1u << layer); }
    constexpr bool Contains(int layer) const { return (value >> layer) & 1u; }
    friend constexpr bool operator==(LayerMask, LayerMask) = default;
};

// A level template: the root of an object tree kept outside the scene, copied with World::Instantiate.
// `path` is the file it was loaded from (empty for templates built in code).
struct TemplateRef {
    Ref<GameObject> root;
    std::string path;
};

enum class ValueKind {
    Bool, Int, Float, String, Vec2, Vec3, Color, Rotation, LayerMask, Enum,
    ObjectRef, ComponentRef, Template, Asset, List, Struct
};

struct FieldInfo;

struct ValueType {
    ValueKind kind{};
    const char* description = "";  // how an error names the expected value: "a number", "a list"...
    void (*copy)(void* dst, const void* src) = nullptr;  // plain assignment (no remapping)
    // Enum: names by underlying int value 0..n-1.
    std::span<const char* const> enumNames;
    // ComponentRef: the target type.
    const TypeInfo* (*target)() = nullptr;
    // Asset: its kind ("material", "clip", "font"...) and type-erased set/get of the shared pointer.
    const char* assetType = nullptr;
    void (*setAsset)(void* dst, std::shared_ptr<void> value) = nullptr;
    std::shared_ptr<void> (*getAsset)(const void* src) = nullptr;
    // List.
    const ValueType* element = nullptr;
    size_t (*listSize)(const void* list) = nullptr;
    void (*listResize)(void* list, size_t n) = nullptr;
    void* (*listAt)(void* list, size_t i) = nullptr;
    // Struct.
    const std::vector<FieldInfo>* fields = nullptr;
    // Enum values are stored as int32; read/write through these.
    int32_t (*getInt)(const void* src) = nullptr;
    void (*setInt)(void* dst, int32_t v) = nullptr;
};

struct FieldInfo {
    std::string name;
    const ValueType* type = nullptr;
    void* (*access)(void* owner) = nullptr;
    // Data files must give this field (a reference, template or asset: a non-empty one). Set with
    // StructBuilder::Required(); the data loader and the validator report a file that leaves it out.
    bool required = false;
    // Numbers only: the values a data file may give (inclusive). Set with StructBuilder::Range(); the
    // data loader refuses a file whose value lies outside, naming the field.
    double min = -std::numeric_limits<double>::infinity();
    double max = std::numeric_limits<double>::infinity();
    // Templates only (a template field or a list of them): a file names the template's path, which the
    // loader checks names a file, and the tree is loaded when first used (DataLoader::Resolve), so that
    // a long list (every level of the game) costs nothing until one is played. Set with
    // StructBuilder::LoadedOnUse(); the validator loads and checks them all at once.
    bool loadOnUse = false;
    bool HasRange() const {
        return min > -std::numeric_limits<double>::infinity() ||
               max < std::numeric_limits<double>::infinity();
    }
    const void* Get(const void* owner) const { return access(const_cast<void*>(owner)); }
};

// What a component type's data check sees and reports to. A type opts in with
//   static void CheckData(const T& self, DataCheck& check);
// The data loader runs it on every component a file names, once every reference of the file is
// resolved (templates it names are loaded), and refuses the file on any problem, as on any other error.
// Checks cover what a field declaration cannot say (a list that must name templates of some kind, a
// scene name); they never touch the world.
class DataCheck {
  public:
    virtual ~DataCheck() = default;
    // Reports a problem with `field` of the component being checked.
    virtual void Problem(std::string_view field, std::string_view message) = 0;
    // Whether the world can load scene NAME (built in code, or assets/scenes/NAME.json).
    virtual bool SceneExists(std::string_view name) const = 0;
};

// The problems a data check found, kept for reporting later (the run-time check of a component that
// reached the game with broken level data). Scenes count as existing: at run time there is no
// loader to ask, and the loader has checked them when the file was read.
class FieldProblems final : public DataCheck {
public:
    struct Entry {
        std::string field;
        std::string message;
    };
    void Add(std::string field, std::string message) { problems_.push_back({std::move(field), std::move(message)}); }
    void Problem(std::string_view field, std::string_view message) override {
        Add(std::string(field), std::string(message));
    }
    bool SceneExists(std::string_view) const override { return true; }
    bool empty() const { return problems_.empty(); }
    const std::vector<Entry>& problems() const { return problems_; }

private:
    std::vector<Entry> problems_;
};

// Describes a component type: its name for data files, how to make one, and its fields (base first).
struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::unique_ptr<Component> (*create)() = nullptr;  // null for abstract types
    bool (*isInstance)(const Component*) = nullptr;
    // The type's data check (see DataCheck), or null.
    void (*checkData)(const Component&, DataCheck&) = nullptr;
    std::vector<FieldInfo> ownFields;
    // Own fields of every type from the root base down, in declaration order.
    std::vector<const FieldInfo*> AllFields() const;
    const FieldInfo* FindField(std::string_view fieldName) const;
    bool IsA(const TypeInfo& other) const;
};

template <class T>
struct ValueTypeOf;

template <class T>
const ValueType& ValueTypeFor() {
    return ValueTypeOf<std::remove_cvref_t<T>>::Get();
}

namespace detail {
template <class T>
void CopyAssign(void* dst, const void* src) {
    *static_cast<T*>(dst) = *static_cast<const T*>(src);
}
template <class T>
ValueType MakeLeaf(ValueKind kind, const char* description) {
    ValueType v;
    v.kind = kind;
    v.description = description;
    v.copy = &CopyAssign<T>;
    return v;
}
template <auto M>
struct MemberAccess;
template <class C, class F, F C::*M>
struct MemberAccess<M> {
    using Owner = C;
    using Type = F;
    static void* Access(void* owner) { return &(static_cast<C*>(owner)->*M); }
};
template <class T>
concept HasDescribe = requires { &T::Describe; };
template <class T>
concept IsComponentType = std::is_base_of_v<Component, T>;
}  // namespace detail

template <class S>
class StructBuilder {
public:
    explicit StructBuilder(std::vector<FieldInfo>& fields) : fields_(fields) {}
    template <auto M>
    StructBuilder& Field(const char* name) {
        using A = detail::MemberAccess<M>;
        fields_.push_back({name, &ValueTypeFor<typename A::Type>(), &A::Access});
        return *this;
    }
    // Marks the field declared last as required in data files: b.Field<&Handle::moveSpeed>("moveSpeed").Required();
    StructBuilder& Required() {
        if (!fields_.empty()) fields_.back().required = true;
        return *this;
    }
    // Loads the templates of the field declared last when they are first used (FieldInfo::loadOnUse).
    StructBuilder& LoadedOnUse() {
        if (!fields_.empty()) fields_.back().loadOnUse = true;
        return *this;
    }
    // Limits the number declared last to [min, max] in data files: b.Field<&Level::Moves>("Moves").Range(1,
    // 999);
    StructBuilder& Range(double min, double max) {
        if (!fields_.empty()) {
            fields_.back().min = min;
            fields_.back().max = max;
        }
        return *this;
    }

private:
    std::vector<FieldInfo>& fields_;
};

template <class T>
using FieldBuilder = StructBuilder<T>;

#define TETHER_LEAF_VALUE(CppType, Kind, Description)                                      \
    template <>                                                                              \
    struct ValueTypeOf<CppType> {                                                            \
        static const ValueType& Get() {                                                      \
            static const ValueType v = detail::MakeLeaf<CppType>(ValueKind::Kind, Description); \
            return v;                                                                        \
        }                                                                                    \
    };
TETHER_LEAF_VALUE(bool, Bool, "true or false")
TETHER_LEAF_VALUE(int32_t, Int, "an integer")
TETHER_LEAF_VALUE(float, Float, "a number")
TETHER_LEAF_VALUE(std::string, String, "a text")
TETHER_LEAF_VALUE(Vec2, Vec2, "a list of 2 numbers")
TETHER_LEAF_VALUE(Vec3, Vec3, "a list of 3 numbers")
TETHER_LEAF_VALUE(Color, Color, "a colour [r, g, b] or [r, g, b, a]")
TETHER_LEAF_VALUE(Quat, Rotation, "Euler angles [x, y, z] in degrees")
TETHER_LEAF_VALUE(LayerMask, LayerMask, "a layer name, a list of layer names, or an integer mask")
TETHER_LEAF_VALUE(Ref<GameObject>, ObjectRef, "an object path")
TETHER_LEAF_VALUE(TemplateRef, Template, "a template file path")
#undef TETHER_LEAF_VALUE

template <class E>
    requires std::is_enum_v<E>
struct ValueTypeOf<E> {
    static const ValueType& Get() {
        static const ValueType v = [] {
            ValueType t = detail::MakeLeaf<E>(ValueKind::Enum, "one of the listed names");
            t.enumNames = EnumNames(E{});
            t.getInt = [](const void* s) { return static_cast<int32_t>(*static_cast<const E*>(s)); };
            t.setInt = [](void* d, int32_t x) { *static_cast<E*>(d) = static_cast<E>(x); };
            return t;
        }();
        return v;
    }
};

template <class T>
const TypeInfo& TypeOf();

template <class T>
    requires detail::IsComponentType<T>
struct ValueTypeOf<Ref<T>> {
    static const ValueType& Get() {
        static const ValueType v = [] {
            ValueType t = detail::MakeLeaf<Ref<T>>(ValueKind::ComponentRef, "a component path");
            t.target = [] { return &TypeOf<T>(); };
            return t;
        }();
        return v;
    }
};

template <class T>
    requires requires { T::kAssetType; }
struct ValueTypeOf<std::shared_ptr<T>> {
    static const ValueType& Get() {
        static const ValueType v = [] {
            ValueType t = detail::MakeLeaf<std::shared_ptr<T>>(ValueKind::Asset, "an asset name");
            t.assetType = T::kAssetType;
            t.setAsset = [](void* d, std::shared_ptr<void> a) {
                *static_cast<std::shared_ptr<T>*>(d) = std::static_pointer_cast<T>(std::move(a));
            };
            t.getAsset = [](const void* s) -> std::shared_ptr<void> {
                return *static_cast<const std::shared_ptr<T>*>(s);
            };
            return t;
        }();
        return v;
    }
};

template <class E>
struct ValueTypeOf<std::vector<E>> {
    static const ValueType& Get() {
        static const ValueType v = [] {
            ValueType t = detail::MakeLeaf<std::vector<E>>(ValueKind::List, "a list");
            t.element = &ValueTypeFor<E>();
            t.listSize = [](const void* l) { return static_cast<const std::vector<E>*>(l)->size(); };
            t.listResize = [](void* l, size_t n) { static_cast<std::vector<E>*>(l)->resize(n); };
            t.listAt = [](void* l, size_t i) -> void* { return &(*static_cast<std::vector<E>*>(l))[i]; };
            return t;
        }();
        return v;
    }
};

template <class S>
    requires(detail::HasDescribe<S> && !detail::IsComponentType<S> && !std::is_enum_v<S>)
struct ValueTypeOf<S> {
    static const ValueType& Get() {
        static const std::vector<FieldInfo> fields = [] {
            std::vector<FieldInfo> f;
            StructBuilder<S> b(f);
            S::Describe(b);
            return f;
        }();
        static const ValueType v = [] {
            ValueType t = detail::MakeLeaf<S>(ValueKind::Struct, "an object with fields");
            t.fields = &fields;
            return t;
        }();
        return v;
    }
};

// Registry of component types by name, for data files. Each module registers its types explicitly at
// start-up (no static initialisers), e.g. RegisterPhysicsTypes(TypeRegistry&).
class TypeRegistry {
public:
    void Add(const TypeInfo& type);
    template <class T>
    void Add() {
        Add(TypeOf<T>());
    }
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> All() const;

private:
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::vector<const TypeInfo*> ordered_;
};

// Component types give kTypeName, optionally `using Base = ParentComponent;` and Describe.
template <class T>
const TypeInfo& TypeOf() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = T::kTypeName;
        if constexpr (requires { typename T::Base; }) {
            if constexpr (!std::is_same_v<typename T::Base, Component>) t.base = &TypeOf<typename T::Base>();
        }
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
            t.create = []() -> std::unique_ptr<Component> { return std::make_unique<T>(); };
        }
        t.isInstance = [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; };
        if constexpr (requires(FieldBuilder<T>& b) { T::Describe(b); }) {
            FieldBuilder<T> b(t.ownFields);
            T::Describe(b);
        }
        // A check may take the DataCheck itself, or collect into FieldProblems (which is reported on).
        if constexpr (requires(const T& c, DataCheck& d) { T::CheckData(c, d); }) {
            t.checkData = [](const Component& c, DataCheck& d) { T::CheckData(static_cast<const T&>(c), d); };
        } else if constexpr (requires(const T& c, FieldProblems& p) { T::CheckData(c, p); }) {
            t.checkData = [](const Component& c, DataCheck& d) {
                FieldProblems found;
                T::CheckData(static_cast<const T&>(c), found);
                for (const auto& e : found.problems()) d.Problem(e.field, e.message);
            };
        }
        return t;
    }();
    return info;
}

}  // namespace tether

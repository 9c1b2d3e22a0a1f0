/*
 * Turns the JSON text of a scene or template file into detached GameObject trees, all or nothing.
 * Build parses the text and creates the objects depth first, setting plain fields at once and
 * queuing object and component references in pending_ and component checks in checks_. Once the
 * objects exist, Resolve fills the queued references, and then CheckComponents runs the checks on
 * the finished data. Reading goes on past errors where it can, so one run reports many of them. If
 * the shared error count grew at all, Build destroys the roots it made and returns none.
 */
#include "platform/data/FileBuilder.h"

#include <cstdio>
#include <unordered_map>

#include "platform/data/JsonRead.h"

namespace tether::dataimpl {

namespace {

// Bounds the recursion of BuildObject. A root has depth 1, so 128 nested levels are accepted and
// the 129th is an error. Depth counts the nesting in this file's JSON, not the objects that a
// template copy brings along.
constexpr int kMaxDepth = 128;

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// Without a left part there is no leading slash: "" and "Root" give "Root", while "Root" and "Arm"
// give "Root/Arm".
std::string Join(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    return std::string(a) + "/" + std::string(b);
}

std::string EnumChoices(const ValueType& t) {
    std::string s;
    for (size_t i = 0; i < t.enumNames.size(); ++i) {
        if (i) s += ", ";
        s += t.enumNames[i];
    }
    return s;
}

// How an error names the value a field expects.
std::string Expectation(const ValueType& t) {
    // Kinds whose wording depends on the type's own data get a case; the rest use the fixed
    // description of the type.
    switch (t.kind) {
        case ValueKind::Color:
            return kColorExpectation;
        case ValueKind::Enum:
            return "one of " + EnumChoices(t);
        case ValueKind::Asset:
            return std::string("a ") + (t.assetType ? t.assetType : "asset") + " name";
        case ValueKind::ComponentRef: {
            const TypeInfo* target = t.target ? t.target() : nullptr;
            return "a component path (\"object/path\" or \"object/path:Type\")" +
                   (target ? " to a " + target->name : std::string());
        }
        default:
            return t.description;
    }
}

// A reference to resolve once every object of the file exists.
struct PendingRef {
    // Both dst and value are borrowed: dst points into a component's field or a list element, and
    // value into the parsed document. Neither may move or be freed before Resolve has run.
    const ValueType* type;
    void* dst;
    const Json* value;
    std::string objectPath;
    std::string field;
};

// Builds one file and is used once. It holds the context, label and error list by reference, so it
// must not outlive the call that made it.
class Builder {
  public:
    Builder(const BuildContext& c, const std::string& label, DataErrors& errors)
        : c_(c), label_(label), errors_(errors) {}

    std::vector<GameObject*> Build(std::string_view text, FileKind kind) {
        // The error list may already hold errors from earlier files, so success is judged by
        // growth and not by the list being empty. Errors of a template that this file names land
        // in the same list and make this file fail too.
        const size_t before = errors_.count();
        Json doc;
        if (!ParseJson(text, label_, doc, errors_)) return {};
        if (kind == FileKind::Scene)
            BuildScene(doc);
        else
            BuildTemplate(doc);
        // References may point to objects that come later in the file, so they wait until the
        // whole tree exists. The component checks come after that, because they may look at
        // references.
        Resolve();
        // The checks run even when errors were found before, so a check can meet fields that still
        // hold their earlier values and references that are not set.
        CheckComponents();
        if (errors_.count() == before) return roots_;
        // Destroying the roots is enough, as children are attached to their parents while they are
        // built.
        for (GameObject* r : roots_) c_.world.Destroy(r);
        return {};
    }

  private:
    void Error(std::string_view path, std::string_view field, std::string_view message) {
        errors_.Add(label_, path, field, message);
    }

    // ---- file shapes ----

    void BuildScene(const Json& doc) {
        // Roots are kept in list order, which is the order the caller gets them in. An element
        // that could not be built has already reported its error and is skipped.
        if (!doc.is_object()) {
            Error("", "", "expected a scene: an object with an \"objects\" list");
            return;
        }
        bool sawObjects = false;
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            if (IsCommentKey(it.key())) continue;
            if (it.key() != "objects") {
                Error("", it.key(), "unknown key (a scene file has \"objects\")");
                continue;
            }
            // Set before the type of the value is tested, so an "objects" key with a wrong value
            // gives one error and not a second one saying it is missing.
            sawObjects = true;
            const Json& list = it.value();
            if (!list.is_array()) {
                Error("", "objects", "expected a list of objects");
                continue;
            }
            for (size_t i = 0; i < list.size(); ++i)
                if (GameObject* o =
                        BuildObject(list[i], nullptr, "", "objects[" + std::to_string(i) + "]", 1))
                    roots_.push_back(o);
        }
        if (!sawObjects) Error("", "objects", "missing");
    }

    void BuildTemplate(const Json& doc) {
        // Catches a scene file used as a template and explains the mix-up. If a "name" is there
        // too, the value is taken as an object, and BuildObject reports "objects" as an unknown
        // key.
        if (doc.is_object() && doc.contains("objects") && !doc.contains("name")) {
            Error("", "objects",
                  "a template file holds one object (its root); \"objects\" lists belong in scene files");
            return;
        }
        if (!doc.is_object()) {
            Error("", "", "expected an object: the template's root");
            return;
        }
        if (GameObject* o = BuildObject(doc, nullptr, "", "", 1)) roots_.push_back(o);
    }

    // ---- objects ----

    // A copy of `original` under `parent`, or parentless when `parent` is null; never in the scene.
    GameObject* CopyDetached(const GameObject& original, GameObject* parent) {
        // The copy needs a parent outside the scene while it is made, so a parentless one is first
        // created under the staging object and then taken out of it.
        if (parent) return c_.world.Instantiate(original, &parent->transform());
        GameObject* copy = c_.world.Instantiate(original, &c_.staging()->transform());
        copy->transform().SetParent(nullptr, false);
        return copy;
    }

    // Creates one object and its subtree, attached to parent if there is one. Null means no object
    // was created: wrong shape, too deep, no name, or a template that did not load. Once the
    // object exists, a bad key only adds an error and the object is still returned, so the
    // remaining keys and children are checked in the same run.
    GameObject* BuildObject(const Json& j, GameObject* parent, const std::string& parentPath,
                            const std::string& where, int depth) {
        // Names the object in errors raised before its name is known, by its position: under
        // "Root", the third child is "Root/children[2]". It stays empty for the root of a template
        // file.
        const std::string unnamed = where.empty() ? std::string() : Join(parentPath, where);
        if (!j.is_object()) {
            Error(parentPath, where, "expected an object");
            return nullptr;
        }
        if (depth > kMaxDepth) {
            Error(unnamed, "children", "objects nested deeper than " + std::to_string(kMaxDepth) + " levels");
            return nullptr;
        }
        // Name and template are looked up ahead of the main loop because the object must exist,
        // and its path be known, before another key can be applied, whatever order the keys come
        // in.
        const auto nameIt = j.find("name");
        const auto templateIt = j.find("template");
        if (nameIt != j.end() && !nameIt->is_string()) {
            Error(unnamed, "name", "expected a text");
            return nullptr;
        }
        GameObject* obj = nullptr;
        bool instance = false;
        if (templateIt != j.end()) {
            if (!templateIt->is_string()) {
                Error(unnamed, "template", "expected a template file path");
                return nullptr;
            }
            std::string problem;
            TemplateRef ref =
                c_.templates.FindTemplate(templateIt->get_ref<const std::string&>(), problem, errors_);
            // The problem text is reported at the object that names the template, while the errors
            // inside the template's own file go straight to errors_ through FindTemplate.
            if (!ref.root) {
                Error(nameIt != j.end() ? Join(parentPath, nameIt->get_ref<const std::string&>()) : unnamed,
                      "template", problem);
                return nullptr;
            }
            obj = CopyDetached(*ref.root, parent);
            // The name is optional for an instance; without one the copy keeps the name it was
            // given by World::Instantiate.
            if (nameIt != j.end()) obj->SetName(nameIt->get<std::string>());
            instance = true;
        } else {
            if (nameIt == j.end()) {
                Error(unnamed, "name", "missing");
                return nullptr;
            }
            obj = c_.world.CreateDetached(nameIt->get<std::string>());
            if (parent) obj->transform().SetParent(&parent->transform(), false);
        }
        // Taken from the object and not from the JSON, so it is also right for an instance that
        // gives no name.
        const std::string path = Join(parentPath, obj->name());
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "name" || key == "template" || IsCommentKey(key)) continue;
            if (key == "tag") {
                ReadTag(v, obj, path);
            } else if (key == "layer") {
                ReadLayer(v, obj, path);
            } else if (key == "active") {
                if (v.is_boolean())
                    obj->SetActive(v.get<bool>());
                else
                    Error(path, key, "expected true or false");
            } else if (key == "position" || key == "scale" || key == "rotation") {
                // ReadVec fills three floats starting at x.x and returns a problem text, empty on
                // success. The transform is touched only on success.
                Vec3 x{};
                const char* expect =
                    key == "rotation" ? "Euler angles [x, y, z] in degrees" : "a list of 3 numbers";
                std::string p = ReadVec(v, 3, &x.x, expect);
                if (!p.empty()) {
                    Error(path, key, p);
                } else if (key == "position") {
                    obj->transform().SetLocalPosition(x);
                } else if (key == "scale") {
                    obj->transform().SetLocalScale(x);
                } else {
                    obj->transform().SetLocalRotation(EulerToQuat(x));
                }
            } else if (key == "components") {
                ReadComponents(v, obj, path, instance);
            } else if (key == "children") {
                if (!v.is_array()) {
                    Error(path, key, "expected a list of objects");
                    continue;
                }
                // The result is not needed, as a child that was built is already attached to obj.
                // In an instance these children are added to those copied from the template; an
                // entry with the same name does not change an existing child.
                for (size_t i = 0; i < v.size(); ++i)
                    BuildObject(v[i], obj, path, "children[" + std::to_string(i) + "]", depth + 1);
            } else if (key == "objects") {
                Error(path, key, "unknown key (\"objects\" lists belong at the top of scene files)");
            } else {
                Error(path, key,
                      "unknown key (an object has name, tag, layer, active, position, rotation, scale, "
                      "components, "
                      "children, template)");
            }
        }
        return obj;
    }

    void ReadTag(const Json& v, GameObject* obj, const std::string& path) {
        if (!v.is_string()) {
            Error(path, "tag", "expected a text");
            return;
        }
        const std::string& tag = v.get_ref<const std::string&>();
        // Tags are checked against the project settings, so a misspelt tag fails the file instead
        // of creating a new tag.
        if (!c_.sources.project.HasTag(tag)) {
            Error(path, "tag", "unknown tag " + Quoted(tag) + " (tags are listed in assets/project.json)");
            return;
        }
        obj->SetTag(tag);
    }

    void ReadLayer(const Json& v, GameObject* obj, const std::string& path) {
        if (v.is_string()) {
            const std::string& name = v.get_ref<const std::string&>();
            // Layers without a name are stored as empty strings, so an empty name is refused
            // before the lookup, where it could match one of them.
            const int layer = name.empty() ? -1 : c_.sources.project.FindLayer(name);
            if (layer < 0)
                Error(path, "layer", "unknown layer " + Quoted(name));
            else
                obj->SetLayer(layer);
            return;
        }
        int32_t n = 0;
        // ReadInt32 returns a problem text, so an empty result means n was filled in. The wording
        // of the problem is dropped in favour of one message that covers both accepted forms.
        if (!v.is_number() || !ReadInt32(v, n).empty() || n < 0 || n >= ProjectSettings::kLayerCount) {
            Error(path, "layer", "expected a layer name or a number 0..31");
            return;
        }
        obj->SetLayer(n);
    }

    // ---- components and fields ----

    // In an instance of a template, the n-th entry of a type sets fields on the n-th component of that
    // type already on the copy; further entries add components.
    void ReadComponents(const Json& v, GameObject* obj, const std::string& path, bool instance) {
        // An entry that cannot be used is reported and skipped, and the next ones are still read.
        // Until the type is known, errors name the entry by position, such as "components[1]";
        // after that they name the field.
        if (!v.is_array()) {
            Error(path, "components", "expected a list of components");
            return;
        }
        std::unordered_map<const TypeInfo*, size_t> seen;
        for (size_t i = 0; i < v.size(); ++i) {
            const std::string where = "components[" + std::to_string(i) + "]";
            const Json& e = v[i];
            if (!e.is_object()) {
                Error(path, where, "expected an object with a \"type\"");
                continue;
            }
            const auto typeIt = e.find("type");
            if (typeIt == e.end() || !typeIt->is_string()) {
                Error(path, where,
                      typeIt == e.end() ? "type: missing" : "type: expected a component type name");
                continue;
            }
            const std::string& typeName = typeIt->get_ref<const std::string&>();
            const TypeInfo* type = c_.sources.types.Find(typeName);
            if (!type) {
                Error(path, where, "unknown component type " + Quoted(typeName));
                continue;
            }
            Component* comp = nullptr;
            if (instance) {
                // Say the template has two components of one type and the file has three entries
                // of it. Entry one wants 0 and takes the first; entry two wants 1, steps over the
                // first and takes the second; entry three wants 2, runs out of components and adds
                // a new one. Types are compared exactly, so a derived type does not count.
                size_t wanted = seen[type]++;
                for (const auto& existing : obj->components()) {
                    if (&existing->type() != type) continue;
                    if (wanted == 0) {
                        comp = existing.get();
                        break;
                    }
                    --wanted;
                }
            }
            const bool added = comp == nullptr;
            if (added) {
                // A type can be registered without a create function; it can then be named in
                // references or matched on a template copy, but not added from a file.
                if (!type->create) {
                    Error(path, where, "component type " + Quoted(typeName) + " cannot be created");
                    continue;
                }
                comp = obj->AddComponent(*type);
            }
            ReadFields(e, *type, comp, path, added);
            // Queued for entries of this file only: a component that came with a template copy and
            // has no entry here is not checked again. An overridden one is, since its values may
            // have changed.
            if (type->checkData) checks_.push_back({comp, path});
        }
    }

    // The component types' own checks, once every reference is resolved.
    void ReadFields(const Json& e, const TypeInfo& type, Component* comp, const std::string& path,
                    bool added) {
        for (auto it = e.begin(); it != e.end(); ++it) {
            const std::string& key = it.key();
            if (key == "type" || IsCommentKey(key)) continue;
            if (key == "enabled") {
                if (it->is_boolean())
                    comp->SetEnabled(it->get<bool>());
                else
                    Error(path, key, "expected true or false");
                continue;
            }
            // Keys are matched by name against the declared fields, so a misspelt field is an
            // error and is not silently ignored.
            const FieldInfo* f = type.FindField(key);
            if (!f) {
                Error(path, key, "unknown field of " + type.name);
                continue;
            }
            ReadField(*it, *f, f->access(comp), path, key, " by " + type.name);
        }
        // Missing required fields matter only for a new component. On a component copied from a
        // template the entry lists just the changes, and the fields it leaves out keep the
        // template's values.
        if (!added) return;
        for (const FieldInfo* f : type.AllFields())
            if (f->required && !e.contains(f->name))
                Error(path, f->name, "missing (required by " + type.name + ")");
    }

    void ReadField(const Json& v, const FieldInfo& f, void* dst, const std::string& path,
                   const std::string& label, const std::string& requiredBy) {
        // A required field refuses null and, for lists, an empty list. An empty text is not
        // refused here.
        if (f.required && (v.is_null() || (f.type->kind == ValueKind::List && v.is_array() && v.empty()))) {
            Error(path, label, "must not be empty (required" + requiredBy + ")");
            return;
        }
        // Struct values call back into ReadField for their members, so the flag is saved and
        // restored around each field. A member follows its own mark and not that of the struct
        // around it, while list elements, read through ReadValue directly, share the mark of their
        // list.
        const bool outer = loadOnUse_;
        loadOnUse_ = f.loadOnUse;
        ReadValue(v, *f.type, dst, path, label);
        loadOnUse_ = outer;
        // Both bounds are inclusive: with a range of 0 to 1, the value 1 passes and 1.5 is an
        // error. The field has already been written by then, which does no harm because the error
        // makes Build discard the objects. Only single numbers are tested, not list elements or
        // vector parts.
        if (f.HasRange() && v.is_number() &&
            (f.type->kind == ValueKind::Int || f.type->kind == ValueKind::Float)) {
            const double x = v.get<double>();
            if (!(x >= f.min && x <= f.max))
                Error(path, label, "must be between " + Number(f.min) + " and " + Number(f.max));
        }
    }

    // The %g format drops trailing zeros, so bounds read as "0" or "0.5" in messages and not as
    // "0.500000".
    static std::string Number(double x) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", x);
        return buf;
    }

    // Reads one JSON value into the memory at dst according to its declared type, recursing for
    // lists and structs. Single values are parsed into a local and stored only on success, so a
    // bad value leaves the field as it was. The field text is only a label for errors.
    void ReadValue(const Json& v, const ValueType& t, void* dst, const std::string& path,
                   const std::string& field) {
        // Reports a non-empty problem and returns true when there was none, so the result can
        // guard the assignment.
        auto complain = [&](const std::string& problem) {
            if (!problem.empty()) Error(path, field, problem);
            return problem.empty();
        };
        auto expected = [&] { Error(path, field, "expected " + Expectation(t)); };
        switch (t.kind) {
            case ValueKind::Bool:
                if (!v.is_boolean()) return expected();
                *static_cast<bool*>(dst) = v.get<bool>();
                return;
            case ValueKind::Int: {
                int32_t x = 0;
                if (complain(ReadInt32(v, x))) *static_cast<int32_t*>(dst) = x;
                return;
            }
            case ValueKind::Float: {
                float x = 0;
                if (complain(ReadFloat(v, x))) *static_cast<float*>(dst) = x;
                return;
            }
            case ValueKind::String:
                if (!v.is_string()) return expected();
                *static_cast<std::string*>(dst) = v.get<std::string>();
                return;
            case ValueKind::Vec2: {
                Vec2 x{};
                if (complain(ReadVec(v, 2, &x.x, t.description))) *static_cast<Vec2*>(dst) = x;
                return;
            }
            case ValueKind::Vec3: {
                Vec3 x{};
                if (complain(ReadVec(v, 3, &x.x, t.description))) *static_cast<Vec3*>(dst) = x;
                return;
            }
            case ValueKind::Rotation: {
                Vec3 x{};
                if (complain(ReadVec(v, 3, &x.x, t.description))) *static_cast<Quat*>(dst) = EulerToQuat(x);
                return;
            }
            case ValueKind::Color: {
                Color x;
                if (complain(ReadColor(v, x))) *static_cast<Color*>(dst) = x;
                return;
            }
            case ValueKind::LayerMask:
                ReadLayerMask(v, t, static_cast<LayerMask*>(dst), path, field);
                return;
            case ValueKind::Enum: {
                if (!v.is_string()) return expected();
                const std::string& name = v.get_ref<const std::string&>();
                // The position in enumNames is the stored value: the third name is stored as 2.
                // Reordering the names therefore changes the meaning of stored integers, but not
                // of files, which hold names.
                for (size_t i = 0; i < t.enumNames.size(); ++i) {
                    if (name == t.enumNames[i]) {
                        t.setInt(dst, static_cast<int32_t>(i));
                        return;
                    }
                }
                Error(path, field, "unknown name " + Quoted(name) + "; expected one of " + EnumChoices(t));
                return;
            }
            case ValueKind::ObjectRef:
                // Null is applied at once instead of being skipped, because in an instance it has
                // to clear a reference set by the template.
                if (v.is_null()) {
                    static_cast<Ref<GameObject>*>(dst)->Reset();
                    return;
                }
                if (!v.is_string()) return expected();
                // Only the type of the value is checked now. The address of the JSON value is
                // kept, which is valid because the document lives in Build until Resolve is done.
                pending_.push_back({&t, dst, &v, path, field});
                return;
            case ValueKind::ComponentRef:
                // Every Ref<T> has the layout of Ref<Component>, as World::Instantiate relies on too.
                if (v.is_null()) {
                    static_cast<Ref<Component>*>(dst)->Reset();
                    return;
                }
                // A text covers "path" and "path:Type"; the object form is for the case where an
                // index is needed.
                if (!v.is_string() && !v.is_object()) return expected();
                pending_.push_back({&t, dst, &v, path, field});
                return;
            case ValueKind::Template: {
                auto* ref = static_cast<TemplateRef*>(dst);
                if (v.is_null()) {
                    *ref = TemplateRef{};
                    return;
                }
                if (!v.is_string()) return expected();
                std::string problem;
                // DeferTemplate returning true means it dealt with the path, either by filling the
                // reference or by naming a problem. When it returns false the template is loaded
                // right here, like one in an unmarked field.
                if (loadOnUse_) {
                    TemplateRef deferred;
                    if (c_.templates.DeferTemplate(v.get_ref<const std::string&>(), deferred, problem)) {
                        if (!problem.empty()) return Error(path, field, problem);
                        *ref = std::move(deferred);
                        return;
                    }
                }
                TemplateRef found =
                    c_.templates.FindTemplate(v.get_ref<const std::string&>(), problem, errors_);
                // The test is on the root, because a reference whose tree did not build is of no
                // use to an unmarked field. The field then keeps its earlier value.
                if (!found.root) {
                    Error(path, field, problem);
                    return;
                }
                *ref = found;
                return;
            }
            case ValueKind::Asset: {
                if (v.is_null()) {
                    t.setAsset(dst, nullptr);
                    return;
                }
                if (!v.is_string()) return expected();
                const std::string kind = t.assetType ? t.assetType : "";
                const std::string& name = v.get_ref<const std::string&>();
                // Asked separately from Resolve so that a kind with no resolver gives a different
                // message from a name the resolver does not know.
                if (!c_.sources.assets.Has(kind)) {
                    Error(path, field, "no " + kind + " assets are available (no resolver registered)");
                    return;
                }
                std::shared_ptr<void> asset = c_.sources.assets.Resolve(kind, name);
                if (!asset) {
                    Error(path, field, "unknown " + kind + " " + Quoted(name));
                    return;
                }
                t.setAsset(dst, std::move(asset));
                return;
            }
            case ValueKind::List: {
                if (!v.is_array()) return expected();
                // Sized once: pending references keep pointers into the elements.
                t.listResize(dst, v.size());
                // Elements are labelled by index, so an error in the third one reads "field[2]". A
                // bad element does not stop the others from being read.
                for (size_t i = 0; i < v.size(); ++i)
                    ReadValue(v[i], *t.element, t.listAt(dst, i), path,
                              field + "[" + std::to_string(i) + "]");
                return;
            }
            case ValueKind::Struct: {
                if (!v.is_object()) return expected();
                // Members the value leaves out keep what they held before, which matters when an
                // instance overrides a struct.
                for (auto it = v.begin(); it != v.end(); ++it) {
                    if (IsCommentKey(it.key())) continue;
                    const FieldInfo* f = nullptr;
                    for (const FieldInfo& candidate : *t.fields)
                        if (candidate.name == it.key()) f = &candidate;
                    if (!f) {
                        Error(path, field + "." + it.key(), "unknown field");
                        continue;
                    }
                    ReadField(*it, *f, f->access(dst), path, field + "." + it.key(), "");
                }
                // Unlike component fields, required struct members are demanded whenever the
                // struct is written, on an instance's copied component too.
                for (const FieldInfo& f : *t.fields)
                    if (f.required && !v.contains(f.name))
                        Error(path, field + "." + f.name, "missing (required)");
                return;
            }
        }
    }

    // Accepts a layer name, a list of names or an integer of bits. The mask is stored only if the
    // whole value is good, so one bad name in a list leaves the field unchanged.
    void ReadLayerMask(const Json& v, const ValueType& t, LayerMask* dst, const std::string& path,
                       const std::string& field) {
        auto layerBit = [&](const Json& name, uint32_t& bits) {
            if (!name.is_string()) {
                Error(path, field, "expected " + Expectation(t));
                return false;
            }
            const std::string& s = name.get_ref<const std::string&>();
            const int layer = s.empty() ? -1 : c_.sources.project.FindLayer(s);
            if (layer < 0) {
                Error(path, field, "unknown layer " + Quoted(s));
                return false;
            }
            // Layer 3 sets the bit of value 8. Naming a layer twice has no further effect.
            bits |= 1u << layer;
            return true;
        };
        uint32_t bits = 0;
        if (v.is_string()) {
            if (layerBit(v, bits)) *dst = LayerMask(bits);
            return;
        }
        if (v.is_array()) {
            bool ok = true;
            // The call stands before "&& ok" so that it runs for each element; the other way
            // round, the first bad name would hide errors in the later ones.
            for (const Json& e : v) ok = layerBit(e, bits) && ok;
            if (ok) *dst = LayerMask(bits);
            return;
        }
        // The parser stores integers of zero or more as unsigned, and is_number_integer is true
        // for those as well, so this test has to come first. The number is the bit set itself: 5
        // means layers 0 and 2.
        if (v.is_number_unsigned()) {
            const uint64_t u = v.get<uint64_t>();
            if (u > 0xffffffffull) {
                Error(path, field, "layer mask out of range: " + std::to_string(u));
                return;
            }
            *dst = LayerMask(static_cast<uint32_t>(u));
            return;
        }
        if (v.is_number_integer()) {
            const int64_t i = v.get<int64_t>();
            // Only negative numbers from a file get this far. They are read as 32-bit two's
            // complement, so -2 is every layer but layer 0, and anything below INT32_MIN does not
            // fit.
            if (i < INT32_MIN) {
                Error(path, field, "layer mask out of range: " + std::to_string(i));
                return;
            }
            *dst = LayerMask(static_cast<uint32_t>(static_cast<int32_t>(i)));  // -1 is every layer
            return;
        }
        Error(path, field, "expected " + Expectation(t));
    }

    // ---- references ----

    // Objects of this file at `path` ("Root/Child/Grandchild"), from the file's roots.
    void FindPath(std::string_view path, std::vector<GameObject*>& out) const {
        // Goes down one path part at a time and keeps all matches of each level, so duplicates are
        // followed and not cut off. With two roots "A" that each have a child "B", "A/B" finds two
        // objects; if only one of them has a "B", it finds one. On return, out is empty if nothing
        // matched.
        out.clear();
        size_t start = 0;
        bool first = true;
        std::vector<GameObject*> next;
        for (;;) {
            const size_t slash = path.find('/', start);
            const std::string_view part =
                path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
            next.clear();
            if (first) {
                for (GameObject* r : roots_)
                    if (r->name() == part) next.push_back(r);
            } else {
                for (GameObject* o : out)
                    for (size_t i = 0; i < o->transform().childCount(); ++i) {
                        GameObject& child = o->transform().GetChild(i)->gameObject();
                        if (child.name() == part) next.push_back(&child);
                    }
            }
            // The matches of this level become the parents searched for the next part. The search
            // ends after the last part or as soon as a level has no match.
            out.swap(next);
            first = false;
            if (out.empty() || slash == std::string_view::npos) return;
            start = slash + 1;
        }
    }

    // Returns the single object at the path, or null after reporting why. Errors are placed at the
    // field that holds the reference, not at the object looked for. Paths start at the roots of
    // this file, never at the object that refers.
    GameObject* ResolveObject(const std::string& objPath, const PendingRef& p) {
        if (objPath.empty()) {
            Error(p.objectPath, p.field, "empty object path (write null for none)");
            return nullptr;
        }
        std::vector<GameObject*> found;
        FindPath(objPath, found);
        if (found.empty()) {
            Error(p.objectPath, p.field, "object path " + Quoted(objPath) + " not found");
            return nullptr;
        }
        if (found.size() > 1) {
            Error(p.objectPath, p.field,
                  "object path " + Quoted(objPath) + " is ambiguous: " + std::to_string(found.size()) +
                      " objects have it");
            return nullptr;
        }
        return found.front();
    }

    void ResolveComponent(const PendingRef& p) {
        const TypeInfo* target = p.type->target ? p.type->target() : nullptr;
        if (!target) return;
        std::string objPath, typeName;
        int32_t index = 0;
        const Json& v = *p.value;
        if (v.is_string()) {
            const std::string& s = v.get_ref<const std::string&>();
            // Splits at the last colon, so "Door:Hinge" gives the object path "Door" and the type
            // "Hinge". Without a colon the type stays empty and the field's own target type is
            // used.
            const size_t colon = s.rfind(':');
            objPath = colon == std::string::npos ? s : s.substr(0, colon);
            if (colon != std::string::npos) typeName = s.substr(colon + 1);
            if (colon != std::string::npos && typeName.empty()) {
                Error(p.objectPath, p.field, "missing component type after ':' in " + Quoted(s));
                return;
            }
        } else {
            bool ok = true;
            // The index branch has an empty body because ReadInt32 in its condition has already
            // stored the number. A known key with a bad value falls through to the last branch,
            // where the message is chosen by key. The loop goes on after a problem so that each
            // wrong key is reported.
            for (auto it = v.begin(); it != v.end(); ++it) {
                const std::string& k = it.key();
                if (k == "object" && it->is_string()) {
                    objPath = it->get<std::string>();
                } else if (k == "component" && it->is_string()) {
                    typeName = it->get<std::string>();
                } else if (k == "index" && it->is_number() && ReadInt32(*it, index).empty() && index >= 0) {
                } else if (!IsCommentKey(k)) {
                    Error(p.objectPath, p.field + "." + k,
                          k == "object" || k == "component" ? "expected a text"
                          : k == "index"                    ? "expected an integer of 0 or more"
                                         : "unknown key (a component path has object, component, index)");
                    ok = false;
                }
            }
            // Tests only for the key being absent, since a wrong type was reported in the loop.
            if (!v.contains("object")) {
                Error(p.objectPath, p.field + ".object", "missing");
                ok = false;
            }
            if (!ok) return;
        }
        // Two types are in play: target is what the field can hold, and named is what the file
        // asks for. They are the same unless the file names a type.
        const TypeInfo* named = target;
        if (!typeName.empty()) {
            named = c_.sources.types.Find(typeName);
            if (!named) {
                Error(p.objectPath, p.field, "unknown component type " + Quoted(typeName));
                return;
            }
        }
        GameObject* obj = ResolveObject(objPath, p);
        if (!obj) return;
        // A component must be an instance of both types to count. With two matches and index 1,
        // the first is passed at count 0 and the second is chosen at count 1. The loop runs on
        // after the choice so that matching is the full total for the error text.
        int32_t ofNamed = 0, matching = 0;
        Component* chosen = nullptr;
        for (const auto& comp : obj->components()) {
            if (!named->isInstance(comp.get())) continue;
            ++ofNamed;
            if (!target->isInstance(comp.get())) continue;
            if (matching++ == index) chosen = comp.get();
        }
        if (!chosen) {
            // The counters tell three failures apart: there are matches but too few for the index,
            // the named type is present but does not fit the field, or the object has no such
            // component.
            if (matching > 0)
                Error(p.objectPath, p.field,
                      Quoted(objPath) + " has " + std::to_string(matching) + " " + named->name +
                          " component(s); index " + std::to_string(index) + " is out of range");
            else if (ofNamed > 0)
                Error(p.objectPath, p.field,
                      "the " + named->name + " on " + Quoted(objPath) + " is not a " + target->name);
            else
                Error(p.objectPath, p.field, "no " + named->name + " component on " + Quoted(objPath));
            return;
        }
        *static_cast<Ref<Component>*>(p.dst) = Ref<Component>(chosen);
    }

    void Resolve() {
        for (const PendingRef& p : pending_) {
            if (p.type->kind == ValueKind::ObjectRef) {
                // The value is known to be a text, as ReadValue queues an object reference only
                // after checking that.
                if (GameObject* o = ResolveObject(p.value->get<std::string>(), p))
                    *static_cast<Ref<GameObject>*>(p.dst) = Ref<GameObject>(o);
            } else {
                // Object and component references are the two kinds that ReadValue queues, so the
                // rest are component references.
                ResolveComponent(p);
            }
        }
        pending_.clear();
    }

    // The data checks of the file's components (TypeInfo::checkData), each problem named by the
    // component's object path.
    void CheckComponents() {
        // Passes a component's findings to the builder's error list under that component's object
        // path. A problem reported here fails the file like a read error does.
        class Check final : public DataCheck {
          public:
            Check(Builder& b, const std::string& path) : b_(b), path_(path) {}
            void Problem(std::string_view field, std::string_view message) override {
                b_.Error(path_, field, message);
            }
            bool SceneExists(std::string_view name) const override {
                // The sceneExists callback is optional in the context; without one, each scene
                // counts as not existing.
                return b_.c_.sceneExists && b_.c_.sceneExists(name);
            }

          private:
            Builder& b_;
            const std::string& path_;
        };
        // Each Check holds a reference to the path stored in checks_, so that list must not change
        // while the loop runs. The checkData call needs no null test because ReadComponents queues
        // only types that have one.
        for (const auto& [comp, path] : checks_) {
            Check check(*this, path);
            comp->type().checkData(*comp, check);
        }
        checks_.clear();
    }

    const BuildContext& c_;
    const std::string& label_;
    DataErrors& errors_;
    // Roots of this file in file order, not yet in the scene. References are looked up from here,
    // and this is what Build returns or destroys.
    std::vector<GameObject*> roots_;
    std::vector<PendingRef> pending_;
    std::vector<std::pair<Component*, std::string>> checks_;
    // While a field marked loaded-on-use is read (its list elements included).
    bool loadOnUse_ = false;
};

}  // namespace

// A new Builder for each call keeps the pending references and checks of one file apart from those
// of another; calls share just the context and the error list they are given. The returned roots
// are detached, and adding them to a scene is left to the caller.
std::vector<GameObject*> BuildFile(const BuildContext& context, std::string_view text,
                                   const std::string& label, FileKind kind, DataErrors& errors) {
    Builder b(context, label, errors);
    return b.Build(text, kind);
}

}  // namespace tether::dataimpl

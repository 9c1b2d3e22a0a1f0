/*
 * Turns live object trees into JSON text that the loader can read back. WriteTemplate and
 * WriteScene each make one Writer that knows the full set of roots; its Object method recurses
 * through children, and Value recurses through field types into lists and structs. Both carry an
 * object path and a field name along, which serve as the place named in errors. References become
 * paths that start at a root, so the roots must be known before the first object is written. A
 * problem is added to the caller's DataErrors and null takes the value's place, so text is
 * returned even when something failed.
 */
#include "platform/data/DataWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace tether {

namespace {

using OJson = nlohmann::ordered_json;

// Widening the float directly would expose its rounding: 0.1f as a double prints as
// 0.10000000149011612. Going through the shortest float text gives the double 0.1, which prints as
// 0.1 and still reads back as the same float.
OJson Number(float value) {
    // The shortest text of the float, read back as a double, prints as that same text.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return OJson(d);
}

// Euler angles as an author writes them: to 1/10000 of a degree, in [0, 360), so that reading and
// writing again gives the same text (a rotation read back as angles is off in the last float digits).
OJson Euler(const Quat& q) {
    const Vec3 e = QuatToEuler(q);
    OJson a = OJson::array();
    for (int i = 0; i < 3; ++i) {
        // The rounding is done in double, since a float has too few digits to hold 1/10000 steps
        // cleanly at large angles. For example 89.99999 becomes 90 and 12.34567 becomes 12.3457.
        double d = std::round(static_cast<double>(e[i]) * 1e4) / 1e4;
        // Rounding can push an angle just under a full turn up to it: 359.99999 becomes 360 and is
        // written as 0.
        if (d >= 360.0 || d == 0.0) d = 0.0;  // also turns -0 into 0
        a.push_back(Number(static_cast<float>(d)));
    }
    return a;
}

// Reads n floats that lie next to each other from v on; callers pass the address of a vector's
// first member, or a local array.
OJson Vec(const float* v, int n) {
    OJson a = OJson::array();
    for (int i = 0; i < n; ++i) a.push_back(Number(v[i]));
    return a;
}

// State for writing one file. The project, resolvers, label and error list are held by reference,
// so a Writer must not outlive the call that made it; the root list is its own copy.
class Writer {
  public:
    Writer(const ProjectSettings& project, const AssetResolvers& assets, std::vector<const GameObject*> roots,
           const std::string& label, DataErrors& errors)
        : project_(project), assets_(assets), roots_(std::move(roots)), label_(label), errors_(errors) {}

    // Settings equal to the default of a fresh object are left out, while component fields are
    // written whatever their value. The path names this object in errors and grows by "/" and the
    // child's name on each level.
    OJson Object(const GameObject& o, const std::string& path) {
        OJson j = OJson::object();
        j["name"] = o.name();
        if (o.tag() != ProjectSettings::kUntagged) j["tag"] = o.tag();
        if (o.layer() != 0) {
            const std::string& layerName = project_.layers[static_cast<size_t>(o.layer())];
            // A layer without a name in the project settings is written by number, which the
            // loader accepts as well.
            j["layer"] = layerName.empty() ? OJson(o.layer()) : OJson(layerName);
        }
        if (!o.activeSelf()) j["active"] = false;
        const Transform& t = o.transform();
        const Vec3 p = t.localPosition(), s = t.localScale();
        if (p != Vec3(0)) j["position"] = Vec(&p.x, 3);
        if (t.localRotation() != Quat(1, 0, 0, 0)) j["rotation"] = Euler(t.localRotation());
        if (s != Vec3(1)) j["scale"] = Vec(&s.x, 3);
        OJson comps = OJson::array();
        for (const auto& c : o.components()) {
            OJson cj = OJson::object();
            cj["type"] = c->type().name;
            if (!c->enabled()) cj["enabled"] = false;
            // The field name is both the JSON key and the start of the error label, which Value
            // extends to forms such as "items[2].speed".
            for (const FieldInfo* f : c->type().AllFields())
                cj[f->name] = Value(*f->type, f->Get(c.get()), path, f->name);
            comps.push_back(std::move(cj));
        }
        if (!comps.empty()) j["components"] = std::move(comps);
        OJson children = OJson::array();
        for (size_t i = 0; i < t.childCount(); ++i) {
            const GameObject& child = t.GetChild(i)->gameObject();
            // Objects already marked for destruction are left out, together with their subtrees.
            if (child.destroyPending()) continue;
            children.push_back(Object(child, path + "/" + child.name()));
        }
        if (!children.empty()) j["children"] = std::move(children);
        return j;
    }

  private:
    void Error(const std::string& path, const std::string& field, const std::string& message) {
        errors_.Add(label_, path, field, message);
    }

    // The path by which the loader finds `target` in this file, or empty (with an error).
    std::string PathOf(const GameObject* target, const std::string& path, const std::string& field) {
        auto isRoot = [&](const GameObject* o) {
            return std::find(roots_.begin(), roots_.end(), o) != roots_.end();
        };
        // Collects the target and its ancestors, stopping at the first written root. If the walk
        // runs out of parents instead, the last object collected is not a root and the target lies
        // outside the file.
        std::vector<const GameObject*> chain;
        for (const GameObject* o = target; o;) {
            chain.push_back(o);
            if (isRoot(o)) break;
            o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr;
        }
        if (!isRoot(chain.back())) {
            Error(path, field, "refers to \"" + target->name() + "\", which is not in this file");
            return {};
        }
        std::string out;
        // Walks from the root down to the target and counts, at each step, the siblings that share
        // the name; a root is compared with the other roots. This is stricter than the loader,
        // which refuses a path only when the whole of it matches several objects.
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            const GameObject* o = *it;
            size_t same = 0;
            if (const Transform* parent = isRoot(o) ? nullptr : o->transform().parent()) {
                for (size_t i = 0; i < parent->childCount(); ++i)
                    if (parent->GetChild(i)->gameObject().name() == o->name()) ++same;
            } else {
                for (const GameObject* r : roots_)
                    if (r->name() == o->name()) ++same;
            }
            out += (out.empty() ? "" : "/") + o->name();
            if (same > 1) {
                Error(path, field,
                      "the object path \"" + out + "\" is ambiguous: rename one of its " +
                          std::to_string(same) + " objects");
                return {};
            }
        }
        return out;
    }

    OJson Value(const ValueType& t, const void* src, const std::string& path, const std::string& field) {
        switch (t.kind) {
            case ValueKind::Bool:
                return *static_cast<const bool*>(src);
            case ValueKind::Int:
                return *static_cast<const int32_t*>(src);
            case ValueKind::Float:
                return Number(*static_cast<const float*>(src));
            case ValueKind::String:
                return *static_cast<const std::string*>(src);
            case ValueKind::Vec2:
                return Vec(&static_cast<const Vec2*>(src)->x, 2);
            case ValueKind::Vec3:
                return Vec(&static_cast<const Vec3*>(src)->x, 3);
            case ValueKind::Rotation:
                return Euler(*static_cast<const Quat*>(src));
            case ValueKind::Color: {
                const Color& c = *static_cast<const Color*>(src);
                const float v[4] = {c.r, c.g, c.b, c.a};
                return Vec(v, 4);
            }
            case ValueKind::LayerMask: {
                // A mask is written as layer names only if each set bit has one. With layer 0
                // named and layer 2 unnamed, bits 5 is written as the number 5, because a list can
                // hold names only. An empty mask gives an empty list, which reads back as 0.
                const uint32_t bits = static_cast<const LayerMask*>(src)->value;
                OJson names = OJson::array();
                for (int i = 0; i < ProjectSettings::kLayerCount; ++i) {
                    if (!((bits >> i) & 1u)) continue;
                    const std::string& n = project_.layers[static_cast<size_t>(i)];
                    if (n.empty()) return OJson(bits);
                    names.push_back(n);
                }
                return names;
            }
            case ValueKind::Enum: {
                // The stored integer is an index into enumNames, the same mapping the loader uses
                // in the other direction.
                const int32_t i = t.getInt(src);
                if (i >= 0 && static_cast<size_t>(i) < t.enumNames.size())
                    return t.enumNames[static_cast<size_t>(i)];
                Error(path, field, "value " + std::to_string(i) + " has no name");
                return nullptr;
            }
            case ValueKind::ObjectRef: {
                const GameObject* o = static_cast<const Ref<GameObject>*>(src)->Get();
                if (!o) return nullptr;
                std::string p = PathOf(o, path, field);
                return p.empty() ? OJson(nullptr) : OJson(p);
            }
            case ValueKind::ComponentRef: {
                const Component* c = static_cast<const Ref<Component>*>(src)->Get();
                if (!c) return nullptr;
                const std::string p = PathOf(&c->gameObject(), path, field);
                if (p.empty()) return nullptr;
                const TypeInfo& exact = c->type();
                const TypeInfo* target = t.target ? t.target() : &exact;
                // The index must count as the loader does: components that are instances of both
                // the named type and the field's target type, in component order. The count stops
                // at c itself, so the first match has index 0.
                int index = 0;
                for (const auto& other : c->gameObject().components()) {
                    if (other.get() == c) break;
                    if (exact.isInstance(other.get()) && target->isInstance(other.get())) ++index;
                }
                // Picks the shortest form that reads back to the same component. For the first
                // match that is "Door" when its exact type is the field's type, or "Door:Hinge"
                // when it is a more derived one; later matches need the object form with an index.
                if (index == 0) return &exact == target ? OJson(p) : OJson(p + ":" + exact.name);
                return OJson{{"object", p}, {"component", exact.name}, {"index", index}};
            }
            case ValueKind::Template: {
                const auto& ref = *static_cast<const TemplateRef*>(src);
                // An unset reference is null without an error. A path alone is enough to write, so
                // a template left for loading on use is written without being loaded.
                if (!ref.root && ref.path.empty()) return nullptr;
                if (ref.path.empty()) {
                    Error(path, field, "the template was not loaded from a file");
                    return nullptr;
                }
                return ref.path;
            }
            case ValueKind::Asset: {
                std::shared_ptr<void> a = t.getAsset(src);
                if (!a) return nullptr;
                const std::string kind = t.assetType ? t.assetType : "";
                std::string name = assets_.NameOf(kind, a);
                if (name.empty()) {
                    Error(path, field, "cannot name this " + kind);
                    return nullptr;
                }
                return name;
            }
            case ValueKind::List: {
                OJson a = OJson::array();
                const size_t n = t.listSize(src);
                // The const_cast is needed because listAt takes a mutable pointer; the element is
                // only read here.
                for (size_t i = 0; i < n; ++i)
                    a.push_back(Value(*t.element, t.listAt(const_cast<void*>(src), i), path,
                                      field + "[" + std::to_string(i) + "]"));
                return a;
            }
            case ValueKind::Struct: {
                OJson o = OJson::object();
                for (const FieldInfo& f : *t.fields)
                    o[f.name] = Value(*f.type, f.Get(src), path, field + "." + f.name);
                return o;
            }
        }
        // Each case above returns, so this is reached only for a kind that has no case.
        return nullptr;
    }

    const ProjectSettings& project_;
    const AssetResolvers& assets_;
    std::vector<const GameObject*> roots_;
    const std::string& label_;
    DataErrors& errors_;
};

}  // namespace

std::string DataWriter::WriteTemplate(const GameObject& root, const std::string& label,
                                      DataErrors& errors) const {
    Writer w(project_, assets_, {&root}, label, errors);
    // The replace handler makes dump put a replacement character where a string is not valid
    // UTF-8; the default handler would throw. Other non-ASCII text is written unescaped.
    return w.Object(root, root.name()).dump(2, ' ', false, OJson::error_handler_t::replace) + "\n";
}

std::string DataWriter::WriteScene(const std::vector<const GameObject*>& roots, const std::string& label,
                                   DataErrors& errors) const {
    // One Writer serves the whole scene, so a reference from one root's tree into another's still
    // resolves to a path.
    Writer w(project_, assets_, roots, label, errors);
    OJson list = OJson::array();
    for (const GameObject* r : roots) list.push_back(w.Object(*r, r->name()));
    OJson doc = OJson::object();
    doc["objects"] = std::move(list);
    return doc.dump(2, ' ', false, OJson::error_handler_t::replace) + "\n";
}

}  // namespace tether

/*
 * Checks a live component's fields against the rules declared in its type information, and turns
 * what it finds into problem entries or one log line. The generic checks walk the type's field
 * list and read each value through an untyped pointer, with the field's value kind deciding the
 * cast; the type's own check then adds to the same list. Nothing here changes the component, so
 * acting on a reported problem is left to the caller.
 */
#include "platform/core/DataCheck.h"

#include <cstdio>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace tether {

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    for (Transform* p = object.transform().parent(); p; p = p->parent())
        path = p->gameObject().name() + "/" + path;
    return path;
}

namespace {

// A reference whose target has been destroyed resolves to null, so it counts as empty just like
// one never set. Kinds without a case, such as numbers, are never empty, so marking them required
// has no effect here.
bool IsEmpty(const ValueType& t, const void* value) {
    switch (t.kind) {
        case ValueKind::ObjectRef:
            return !static_cast<const Ref<GameObject>*>(value)->Get();
        case ValueKind::ComponentRef:
            return !static_cast<const Ref<Component>*>(value)->Get();
        case ValueKind::Template: {
            // A path alone is a template left to load on use.
            const auto* ref = static_cast<const TemplateRef*>(value);
            return !ref->root.Get() && ref->path.empty();
        }
        case ValueKind::Asset:
            return !t.getAsset || !t.getAsset(value);
        case ValueKind::List:
            return t.listSize(value) == 0;
        default:
            return false;
    }
}

// A number set in code outside the range a data file may give; empty when inside or not a number.
std::string RangeProblem(const FieldInfo& f, const void* value) {
    if (!f.HasRange()) return {};
    double x = 0;
    if (f.type->kind == ValueKind::Int)
        x = *static_cast<const int32_t*>(value);
    else if (f.type->kind == ValueKind::Float)
        x = *static_cast<const float*>(value);
    else
        return {};
    // Both bounds are allowed. NaN fails both comparisons and so is reported.
    if (x >= f.min && x <= f.max) return {};
    char text[96];
    std::snprintf(text, sizeof text, "must be between %g and %g, not %g", f.min, f.max, x);
    return text;
}

}  // namespace

void FindDataProblems(const Component& component, FieldProblems& out) {
    const TypeInfo& type = component.type();
    for (const FieldInfo* f : type.AllFields()) {
        const void* value = f->Get(&component);
        if (f->required && IsEmpty(*f->type, value)) out.Add(f->name, "missing");
        if (std::string range = RangeProblem(*f, value); !range.empty()) out.Add(f->name, std::move(range));
    }
    if (type.checkData) type.checkData(component, out);
}

bool FindSecondOfItsType(const Component& component, FieldProblems& out) {
    const auto& all = component.gameObject().components();
    // The list's size stands for "not found". With types A, B, A, checking the last gives first 0
    // and self 2, reported as components[2]; checking the first gives 0 and 0, no problem.
    size_t first = all.size(), self = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        // Types match by the address of their TypeInfo, so a derived type is not a duplicate of
        // its base.
        if (&all[i]->type() != &component.type()) continue;
        if (first == all.size()) first = i;
        if (all[i].get() == &component) self = i;
    }
    if (self == all.size() || self == first) return false;
    out.Add("components[" + std::to_string(self) + "]",
            "a second " + component.type().name + " on one object (the first is components[" +
                std::to_string(first) + "]); an object carries one");
    return true;
}

bool ReportDataProblems(const Component& component) {
    FieldProblems problems;
    FindDataProblems(component, problems);
    if (problems.empty()) return false;
    std::string line = component.type().name + " on " + ObjectPath(component.gameObject()) + ": ";
    for (const auto& p : problems.problems()) line += p.field + ": " + p.message + "; ";
    Log::Write(line + "stays inert");
    return true;
}

}  // namespace tether

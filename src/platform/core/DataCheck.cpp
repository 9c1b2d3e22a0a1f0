/*
 * Finds a component's broken level data and reports it in a single log line. Empty required fields
 * are collected first, then the findings of the type's own check, and the line is headed by the
 * type name and the object's path.
 */
#include "platform/core/DataCheck.h"

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"

namespace tether {

std::string ObjectPath(const GameObject& object) {
    std::string path = object.name();
    // Walks from the object up to its root, so each name is put in front of the path built so far.
    for (Transform* p = object.transform().parent(); p; p = p->parent())
        path = p->gameObject().name() + "/" + path;
    return path;
}

namespace {

bool IsEmpty(const ValueType& t, const void* value) {
    switch (t.kind) {
        case ValueKind::ObjectRef:
            // Get() is also null once the target has been destroyed, so a reference that was set
            // can become missing later.
            return !static_cast<const Ref<GameObject>*>(value)->Get();
        case ValueKind::ComponentRef:
            return !static_cast<const Ref<Component>*>(value)->Get();
        case ValueKind::Template: {
            // A path alone is a template left to load on use.
            const auto* ref = static_cast<const TemplateRef*>(value);
            return !ref->root.Get() && ref->path.empty();
        }
        case ValueKind::Asset:
            // Without a getAsset function the value counts as empty, whatever it holds.
            return !t.getAsset || !t.getAsset(value);
        case ValueKind::List:
            return t.listSize(value) == 0;
        // The remaining kinds have no empty state here, so marking them required reports nothing.
        default:
            return false;
    }
}

}  // namespace

void FindDataProblems(const Component& component, FieldProblems& out) {
    const TypeInfo& type = component.type();
    for (const FieldInfo* f : type.AllFields())
        if (f->required && IsEmpty(*f->type, f->Get(&component))) out.Add(f->name, "missing");
    if (type.checkData) type.checkData(component, out);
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

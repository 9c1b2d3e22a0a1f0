/*
 * Searches field declarations along the base chain and component types by name. The registry
 * stores pointers, so each TypeInfo must outlive it.
 */
#include "platform/core/TypeInfo.h"

namespace tether {

std::vector<const FieldInfo*> TypeInfo::AllFields() const {
    std::vector<const TypeInfo*> chain;
    for (const TypeInfo* t = this; t; t = t->base) chain.push_back(t);
    std::vector<const FieldInfo*> out;
    // The chain runs from derived to base, so walking it backwards puts the root's fields first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const FieldInfo& f : (*it)->ownFields) out.push_back(&f);
    return out;
}

// A name declared at two levels gives the most derived field.
const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const {
    for (const TypeInfo* t = this; t; t = t->base)
        for (const FieldInfo& f : t->ownFields)
            if (f.name == fieldName) return &f;
    return nullptr;
}

bool TypeInfo::IsA(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == &other) return true;
    return false;
}

// The first type under a name wins; a repeat changes neither container.
void TypeRegistry::Add(const TypeInfo& type) {
    if (byName_.emplace(type.name, &type).second) ordered_.push_back(&type);
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::All() const { return ordered_; }

}  // namespace tether

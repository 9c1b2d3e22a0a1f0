#pragma once
// Run-time side of the level-data checks: a component whose level data is broken (a required
// reference left empty, a value its type's CheckData refuses) says so in one log line and its owner
// keeps it inert. The data loader reports the same problems with file, object path and field at
// load time and under `--validate`; this is for objects that reach the game anyway (built in code,
// or whose referenced object has been destroyed).
#include <string>

#include "platform/core/TypeInfo.h"

namespace tether {

class Component;
class GameObject;

// The object's path from its scene root, names joined by '/': "Level/Base1/Handle".
std::string ObjectPath(const GameObject& object);
// Every problem of the component's level data: required fields (references, templates, assets,
// lists) that are empty, numbers outside their declared range, then what the type's own CheckData
// finds.
void FindDataProblems(const Component& component, FieldProblems& out);
// For a type of which one object carries at most one: when `component` is not the first of its type on
// its object, adds the problem under "components[i]" (its place on the object) and returns true. The
// first one is the object's; a second would act on the same body or line as well.
bool FindSecondOfItsType(const Component& component, FieldProblems& out);
// When FindDataProblems finds anything, writes one line
//   "<Type> on <path>: <field>: <message>; <field>: <message>; stays inert"
// and returns true.
bool ReportDataProblems(const Component& component);

}  // namespace tether

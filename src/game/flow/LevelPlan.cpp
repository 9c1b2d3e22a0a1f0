/*
 * Turns a level's JSON plan into a flat list of tap and drag steps, checks the names in it against
 * a level's object tree, and follows how far the player's moves keep to it. Each top-level entry
 * of the file gets a group number that its steps carry: groups are played in order, the steps
 * within one in any order. Name checking is a pass of its own because it needs the object tree,
 * while parsing needs only the text. Progress keeps one record per step, at the same index as the
 * step, and every reported move either marks a step of the current group or takes the player off
 * the plan.
 */
#include "game/flow/LevelPlan.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/objects/LockMechanic.h"
#include "game/shapes/ShapeObject.h"
#include "platform/core/GameObject.h"

namespace tether::game {

using Json = nlohmann::json;

// "levels/A.json" gives "levels/plans/A.json", and a bare "A.json" gives "plans/A.json".
std::string PlanPathFor(std::string_view levelPath) {
    const size_t slash = levelPath.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : levelPath.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? levelPath : levelPath.substr(slash + 1);
    return std::string(folder) + "plans/" + std::string(file);
}

namespace {

// Labels count from 0 as in the file: (2, 1) gives "steps[2].anyOrder[1]", and a negative inner
// leaves the second part out.
std::string StepLabel(size_t i, int inner) {
    std::string s = "steps[" + std::to_string(i) + "]";
    if (inner >= 0) s += ".anyOrder[" + std::to_string(inner) + "]";
    return s;
}

// An optional field that is absent succeeds and leaves `out` empty, which later code reads as "not
// given". That is why an empty string in the file is refused even where the field is optional.
bool ReadName(const Json& step, const char* field, std::string& out, bool required, const std::string& label,
              const std::string& where, DataErrors& errors) {
    const auto it = step.find(field);
    if (it == step.end()) {
        if (required) errors.Add(label, where, field, "missing");
        return !required;
    }
    if (!it->is_string() || it->get_ref<const std::string&>().empty()) {
        errors.Add(label, where, field, "expected an object path (text)");
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool ReadPath(const Json& step, std::vector<Vec2>& out, const std::string& label, const std::string& where,
              DataErrors& errors) {
    const auto it = step.find("path");
    if (it == step.end() || !it->is_array() || it->size() < 2) {
        errors.Add(label, where, "path", "expected at least two ground points [x, z]");
        return false;
    }
    for (const Json& p : *it) {
        if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number() ||
            !std::isfinite(p[0].get<double>()) || !std::isfinite(p[1].get<double>())) {
            errors.Add(label, where, "path", "expected ground points [x, z] of two numbers");
            return false;
        }
        // Points read before a bad one stay in `out`; the caller then drops the whole step.
        out.emplace_back(p[0].get<float>(), p[1].get<float>());
    }
    return true;
}

bool ReadStep(const Json& j, int group, const std::string& label, const std::string& where, PlanStep& out,
              DataErrors& errors) {
    if (!j.is_object()) {
        errors.Add(label, where, "", "expected a step: {\"tap\": ...} or {\"drag\": ...}");
        return false;
    }
    out.group = group;
    const bool tap = j.contains("tap"), drag = j.contains("drag");
    // Equal means both or neither is present.
    if (tap == drag) {
        errors.Add(label, where, "", "a step is either a tap or a drag");
        return false;
    }
    for (const auto& [k, v] : j.items()) {
        static const char* const kKnown[] = {"tap", "drag", "endPoint", "key", "path"};
        // Keys that begin with '$' are let through without a check.
        bool known = k.rfind('$', 0) == 0;
        for (const char* n : kKnown) known = known || k == n;
        // An unknown field does not drop the step, but the added error still makes ParseLevelPlan
        // return false.
        if (!known)
            errors.Add(label, where, k, "unknown field (a step has tap, or drag, endPoint, key and path)");
    }
    if (tap) {
        out.kind = PlanStep::Kind::Tap;
        return ReadName(j, "tap", out.target, true, label, where, errors);
    }
    out.kind = PlanStep::Kind::Drag;
    bool ok = ReadName(j, "drag", out.target, true, label, where, errors);
    // The read stands before `&& ok` so that it runs even after an earlier failure, and one pass
    // reports every bad field of the step.
    ok = ReadName(j, "endPoint", out.endPoint, false, label, where, errors) && ok;
    ok = ReadName(j, "key", out.key, false, label, where, errors) && ok;
    ok = ReadPath(j, out.path, label, where, errors) && ok;
    if (ok && out.endPoint.empty() && out.key.empty()) {
        errors.Add(label, where, "", "a drag lets go on an end point, bumps a key, or both");
        ok = false;
    }
    return ok;
}

}  // namespace

// On false, `out` can still hold the steps that were read well, so a caller must go by the result
// and not by whether there are steps.
bool ParseLevelPlan(std::string_view text, const std::string& label, LevelPlan& out, DataErrors& errors) {
    out = LevelPlan{};
    // The last two arguments turn exceptions off, so malformed text comes back as a discarded
    // value, and let the file contain comments.
    const Json j = Json::parse(text.begin(), text.end(), nullptr, false, true);
    if (j.is_discarded() || !j.is_object()) {
        errors.Add(label, "", "", "not a plan: expected a JSON object with \"level\" and \"steps\"");
        return false;
    }
    // `errors` may already hold problems from other files; only those added from here on decide
    // the result.
    const size_t before = errors.count();
    if (const auto it = j.find("level"); it != j.end() && it->is_string()) {
        out.level = it->get<std::string>();
    } else {
        errors.Add(label, "", "level", "expected the level's file (text, \"levels/NAME.json\")");
    }
    const auto steps = j.find("steps");
    if (steps == j.end() || !steps->is_array() || steps->empty()) {
        errors.Add(label, "", "steps", "expected a list of at least one step");
        return false;
    }
    for (size_t i = 0; i < steps->size(); ++i) {
        const Json& s = (*steps)[i];
        // A number is used up even when the entry turns out bad. A tap, an anyOrder of two and a
        // drag get groups 0, 1, 1 and 2, with groupCount 3.
        const int group = out.groupCount++;
        if (s.is_object() && s.contains("anyOrder")) {
            const Json& inner = s["anyOrder"];
            if (!inner.is_array() || inner.empty() || s.size() != 1) {
                errors.Add(label, StepLabel(i, -1), "anyOrder",
                           "expected a list of steps, and nothing beside it");
                continue;
            }
            for (size_t k = 0; k < inner.size(); ++k) {
                PlanStep step;
                if (inner[k].is_object() && inner[k].contains("anyOrder")) {
                    errors.Add(label, StepLabel(i, int(k)), "anyOrder", "an any-order group inside another");
                } else if (ReadStep(inner[k], group, label, StepLabel(i, int(k)), step, errors)) {
                    out.steps.push_back(std::move(step));
                }
            }
            continue;
        }
        PlanStep step;
        if (ReadStep(s, group, label, StepLabel(i, -1), step, errors)) out.steps.push_back(std::move(step));
    }
    return errors.count() == before;
}

// Goes down one child name per slash: "A/B" is child B of the root's child A. Among siblings of
// the same name the first is taken.
GameObject* FindPlanObject(const GameObject& root, std::string_view path) {
    const Transform* at = &root.transform();
    while (!path.empty()) {
        const size_t slash = path.find('/');
        const std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (size_t i = 0; i < at->childCount() && !next; ++i)
            if (at->GetChild(i)->gameObject().name() == name) next = at->GetChild(i);
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    // An empty path never leaves the root and gives null, so the root itself cannot be named.
    return at == &root.transform() ? nullptr : &at->gameObject();
}

namespace {

// The component T, which must sit on the named object itself, decides whether the name fits its
// role. An empty name passes, as it stands for an optional field left out.
template <class T>
void CheckName(const GameObject& root, const std::string& name, const char* field, const char* what,
               const std::string& label, const std::string& where, DataErrors& errors) {
    if (name.empty()) return;
    const GameObject* o = FindPlanObject(root, name);
    if (!o) {
        errors.Add(label, where, field, "names no object of the level: \"" + name + "\"");
    } else if (!o->GetComponent<T>()) {
        errors.Add(label, where, field,
                   "\"" + name + "\" is not " + what + " (it carries no " + T::kTypeName + ")");
    }
}

}  // namespace

bool CheckPlanNames(const LevelPlan& plan, const GameObject& root, const std::string& label,
                    DataErrors& errors) {
    const size_t before = errors.count();
    for (size_t i = 0; i < plan.steps.size(); ++i) {
        const PlanStep& s = plan.steps[i];
        // Counts from 1 through the flattened list, unlike the labels of the parser: a drag after
        // a tap and an anyOrder of two is "step 4" here and "steps[2]" there.
        const std::string where = "step " + std::to_string(i + 1);
        if (s.kind == PlanStep::Kind::Tap) {
            CheckName<ShapeObject>(root, s.target, "tap", "a piece", label, where, errors);
            continue;
        }
        CheckName<Handle>(root, s.target, "drag", "a handle", label, where, errors);
        CheckName<EndPoint>(root, s.endPoint, "endPoint", "an end point", label, where, errors);
        CheckName<KeyOBJ>(root, s.key, "key", "a key", label, where, errors);
    }
    return errors.count() == before;
}

// ---- progress ----

PlanProgress::PlanProgress(const LevelPlan* plan)
    : plan_(plan), state_(plan && !plan->steps.empty() ? State::OnPlan : State::Done) {
    // The plan is held by pointer, so it must outlive this object and keep its steps unchanged. A
    // null or empty plan starts as Done, and the methods that read plan_ stop at that state first.
    if (plan_) made_.resize(plan_->steps.size());
}

// A drag with only one of its two parts made does not count yet.
int PlanProgress::stepsMade() const {
    int n = 0;
    for (const Made& m : made_) n += m.done ? 1 : 0;
    return n;
}

int PlanProgress::NextStepIndex() const {
    if (state_ != State::OnPlan) return -1;
    int first = -1;
    for (size_t i = 0; i < plan_->steps.size(); ++i) {
        if (plan_->steps[i].group != group_ || made_[i].done) continue;
        // A half-made drag comes before untouched steps: if steps 1 and 2 share the group and only
        // the key of 2 has been bumped, 2 is returned although 1 is still open.
        if (made_[i].end || made_[i].key) return int(i);
        if (first < 0) first = int(i);
    }
    return first;
}

const PlanStep* PlanProgress::NextStep() const {
    const int i = NextStepIndex();
    return i < 0 ? nullptr : &plan_->steps[size_t(i)];
}

// `match` both tests a step and, when it fits, sets the matching flag in its record, so it must
// change nothing when it returns false. The first fitting step in list order takes the report; two
// equal taps in one group thus need two turns.
template <class Match>
bool PlanProgress::Take(Match match, std::string_view what) {
    if (state_ != State::OnPlan) return false;
    for (size_t i = 0; i < plan_->steps.size(); ++i) {
        const PlanStep& s = plan_->steps[i];
        Made& m = made_[i];
        if (s.group != group_ || m.done || !match(s, m)) continue;
        // A drag is done when each part it names is made. With both an end point and a key, the
        // bump alone leaves it open, yet the report is accepted and the player stays on the plan.
        m.done = s.kind == PlanStep::Kind::Tap ? m.turn
                                               : (s.endPoint.empty() || m.end) && (s.key.empty() || m.key);
        AdvanceGroups();
        return true;
    }
    // Reached also when the move belongs to a later group, since only the current one is searched.
    Left(what);
    return false;
}

// Loops because a group number may have no steps, which counts as finished. With groupCount 3,
// finishing group 2 moves group_ to 3 and the state to Done, after which further reports are
// ignored.
void PlanProgress::AdvanceGroups() {
    for (;;) {
        bool open = false;
        for (size_t i = 0; i < plan_->steps.size(); ++i)
            if (plan_->steps[i].group == group_ && !made_[i].done) open = true;
        if (open) return;
        if (++group_ >= plan_->groupCount) {
            state_ = State::Done;
            return;
        }
    }
}

// Names are compared as whole strings, so callers must report the same paths the plan uses.
void PlanProgress::Turned(std::string_view piece) {
    Take(
        [&](const PlanStep& s, Made& m) {
            if (s.kind != PlanStep::Kind::Tap || s.target != piece) return false;
            m.turn = true;
            return true;
        },
        std::string("turned ").append(piece));
}

void PlanProgress::MadeValid(std::string_view handle, std::string_view endPoint) {
    Take(
        [&](const PlanStep& s, Made& m) {
            // Handle and end point must both fit: the right handle on another end point leaves the
            // plan. The m.end test keeps one step from taking the same report twice.
            if (s.kind != PlanStep::Kind::Drag || m.end || s.target != handle || s.endPoint != endPoint)
                return false;
            m.end = true;
            return true;
        },
        std::string("took ").append(endPoint).append(" with ").append(handle));
}

void PlanProgress::BumpedKey(std::string_view key) {
    Take(
        [&](const PlanStep& s, Made& m) {
            // The report does not say which handle bumped the key, so the key's name alone picks
            // the step. The empty test keeps drags without a key from matching.
            if (s.kind != PlanStep::Kind::Drag || m.key || s.key.empty() || s.key != key) return false;
            m.key = true;
            return true;
        },
        std::string("bumped ").append(key));
}

// The first reason is kept, and nothing here leads back to OnPlan; following the plan again takes
// a new PlanProgress. A finished plan stays Done.
void PlanProgress::Left(std::string_view what) {
    if (state_ != State::OnPlan) return;
    state_ = State::Left;
    leftBecause_ = std::string(what);
}

}  // namespace tether::game

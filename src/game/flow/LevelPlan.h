#pragma once
// A level's plan: its proven solution as named steps, and where a player stands against it.
//
// A plan ships beside its level: levels/NAME.json has levels/plans/NAME.json (tools/levels/plans.py
// writes both). The file:
//   {"level": "levels/NAME.json",
//    "steps": [{"tap": "Shapes/Shape_A"},
//              {"drag": "Base_red/Handle", "endPoint": "Base_red/EndPoint", "key": "Lock/Keys/Key",
//               "path": [[x, z], ...]},
//              {"anyOrder": [step, step, ...]}]}
// Names are object paths below the level's root object, one child name per '/'. A tap turns the named
// piece (a ShapeObject). A drag moves the named handle from its ring along `path` (ground points, world
// x and z) and lets go on the named end point, which makes its base valid; `key`, when given, is the key
// of a lock that the drag bumps on the way; a drag with a key may leave out the end point (it spends no
// move). The steps of one "anyOrder" group may be made in any order; the groups and the single steps
// come one after the other in file order.
//
// PlanProgress follows the steps that count (turns, bases made valid, keys bumped, and whatever
// else spends a move: breaks, struck turns) and tells the next step while they are the plan's first
// steps. Plain records, no engine state: the hint manager feeds it from the level it watches.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/data/DataErrors.h"

namespace tether {
class GameObject;
}

namespace tether::game {

struct PlanStep {
    enum class Kind { Tap, Drag };
    Kind kind = Kind::Tap;
    std::string target;      // tap: the piece; drag: the handle
    std::string endPoint;    // drag: where it lets go; empty for a key-only drag
    std::string key;         // drag: the key it bumps; empty for none
    std::vector<Vec2> path;  // drag: ground points from the ring to where it lets go
    int group = 0;           // steps of one group may come in any order; groups come in order
};

struct LevelPlan {
    std::string level;            // "levels/NAME.json"
    std::vector<PlanStep> steps;  // in file order; groups are runs of equal `group`
    int groupCount = 0;
};

// levels/NAME.json -> levels/plans/NAME.json.
std::string PlanPathFor(std::string_view levelPath);

// Parses a plan file; on failure appends errors naming `label` (the file) and the step and field, and
// returns false.
bool ParseLevelPlan(std::string_view text, const std::string& label, LevelPlan& out, DataErrors& errors);

// The object at `path` below `root`, one child name per '/' (no search deeper down); null when absent.
GameObject* FindPlanObject(const GameObject& root, std::string_view path);

// Every name of the plan against the level built from its template (`root`, the template's root):
// taps name pieces, drags name handles, end points and keys, each carrying that component. Appends one
// error per problem; true when there is none.
bool CheckPlanNames(const LevelPlan& plan, const GameObject& root, const std::string& label,
                    DataErrors& errors);

class PlanProgress {
  public:
    enum class State { OnPlan, Done, Left };

    PlanProgress() = default;
    explicit PlanProgress(const LevelPlan* plan);

    // ---- what the player did (the names as the plan writes them) ----
    void Turned(std::string_view piece);
    void MadeValid(std::string_view handle, std::string_view endPoint);
    void BumpedKey(std::string_view key);
    // Anything else that counts (a break, a struck turn, a finished line picked up again).
    void Left(std::string_view what);

    // ---- where that leaves the player ----
    State state() const { return state_; }
    // The step to show: in the current group, one already begun first, else the first not made; -1
    // unless on the plan.
    int NextStepIndex() const;
    const PlanStep* NextStep() const;
    // What took the player off the plan; empty while on it.
    const std::string& leftBecause() const { return leftBecause_; }
    int stepsMade() const;

  private:
    // Marks a part of a step of the current group; false when no step of it takes that part.
    template <class Match>
    bool Take(Match match, std::string_view what);
    void AdvanceGroups();

    const LevelPlan* plan_ = nullptr;
    State state_ = State::Done;
    int group_ = 0;
    struct Made {
        bool done = false, end = false, key = false, turn = false;
    };
    std::vector<Made> made_;
    std::string leftBecause_;
};

}  // namespace tether::game

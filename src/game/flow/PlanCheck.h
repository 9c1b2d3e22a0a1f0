#pragma once
// The plan checks of `tether --validate`: every level that a scene's level manager lists has its plan
// in assets/levels/plans/, and every plan there reads as a plan of the level it sits beside, naming only
// pieces, handles, end points and keys that the level holds (see LevelPlan.h).
#include <string>
#include <vector>

#include "platform/data/DataErrors.h"

namespace tether {
class DataLoader;
}

namespace tether::game {

// One plan file (relative to assets/, "levels/plans/NAME.json"), read through `loader` and checked
// against the level it names, which must be levels/NAME.json. True when it has no problem.
bool CheckLevelPlanFile(DataLoader& loader, const std::string& planPath, DataErrors& errors);

// Every level and plan under `assetsDir`; appends one line per problem to `errors` (none twice) and
// returns how many it appended.
int ValidateLevelPlans(DataLoader& loader, const std::string& assetsDir, std::vector<std::string>& errors);

}  // namespace tether::game

/*
 * Registers each TweenSettings field under a string name and supplies the names of the CycleMode
 * values.
 */
#include "platform/tween/TweenSettings.h"

namespace tether {

namespace {
// Kept in the order of the CycleMode values, so a value can serve as the index: 1 is BackAndForth.
// A new mode needs its name at the matching place.
constexpr const char* kCycleModeNames[] = {"Restart", "BackAndForth", "Incremental"};
}

std::span<const char* const> EnumNames(CycleMode) {
    return kCycleModeNames;
}

void TweenSettings::Describe(StructBuilder<TweenSettings>& b) {
    b.Field<&TweenSettings::duration>("duration");
    b.Field<&TweenSettings::ease>("ease");
    b.Field<&TweenSettings::curve>("curve");
    b.Field<&TweenSettings::cycles>("cycles");
    b.Field<&TweenSettings::cycleMode>("cycleMode");
    b.Field<&TweenSettings::startDelay>("startDelay");
    b.Field<&TweenSettings::endDelay>("endDelay");
    b.Field<&TweenSettings::unscaledTime>("unscaledTime");
    b.Field<&TweenSettings::fixedTiming>("fixedTiming");
    b.Field<&TweenSettings::strength>("strength");
    b.Field<&TweenSettings::period>("period");
}

}  // namespace tether

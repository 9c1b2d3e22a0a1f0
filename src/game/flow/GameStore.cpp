/*
 * Forwards integer reads and writes to the world's StoreSystem, which is looked up on every call,
 * so no pointer is cached here and both functions cope with its absence.
 */
#include "game/flow/GameStore.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/store/StoreSystem.h"

namespace tether::game {

int StoreGetInt(World& world, std::string_view key, int defaultValue) {
    auto* s = world.GetSystem<StoreSystem>();
    return s ? s->store().GetInt(key, defaultValue) : defaultValue;
}

void StoreSetInt(World& world, std::string_view key, int value) {
    if (auto* s = world.GetSystem<StoreSystem>()) {
        s->store().SetInt(key, value);
    } else {
        Log::Write("no save store: " + std::string(key) + " = " + std::to_string(value) + " is not kept");
    }
}

}  // namespace tether::game

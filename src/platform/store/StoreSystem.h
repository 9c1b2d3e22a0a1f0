#pragma once
// Puts the save store in a World so that components reach it with world.GetSystem<StoreSystem>().
// The World owns this system; the system owns the store.
#include <string>
#include <utility>

#include "platform/core/System.h"
#include "platform/store/SaveStore.h"

namespace tether {

class StoreSystem : public System {
public:
    // `dataFolder`: where the game's files go (screenshots...); empty when the run keeps no files.
    explicit StoreSystem(SaveStore store, std::string dataFolder = {})
        : store_(std::move(store)), dataFolder_(std::move(dataFolder)) {}
    SaveStore& store() { return store_; }
    const SaveStore& store() const { return store_; }
    const std::string& dataFolder() const { return dataFolder_; }

private:
    SaveStore store_;
    std::string dataFolder_;
};

}  // namespace tether

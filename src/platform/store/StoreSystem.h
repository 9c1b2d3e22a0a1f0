#pragma once
// Puts the save store in a World so that components reach it with world.GetSystem<StoreSystem>().
// The World owns this system; the system owns the store.
#include <utility>

#include "platform/core/System.h"
#include "platform/store/SaveStore.h"

namespace tether {

class StoreSystem : public System {
public:
    explicit StoreSystem(SaveStore store) : store_(std::move(store)) {}
    SaveStore& store() { return store_; }
    const SaveStore& store() const { return store_; }

private:
    SaveStore store_;
};

}  // namespace tether

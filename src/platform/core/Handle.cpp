/*
 * Keeps the slot table behind every Ref. Constructing a Referenceable takes a slot; destroying it
 * frees the slot and advances its generation, so older handles no longer match. Free slots are
 * chained through nextFree, and the last one freed is reused first.
 */
#include "platform/core/Handle.h"

#include <cassert>

namespace tether {
namespace {
using Slot = detail::HandleSlot;
struct Table {
    std::vector<Slot> slots;
    uint32_t freeHead = UINT32_MAX;
    size_t live = 0;
    ~Table() {
        detail::gHandleSlots = nullptr;
        detail::gHandleSlotCount = 0;
    }
};
Table& TheTable() {
    static Table t;
    return t;
}
}  // namespace

Referenceable::Referenceable() : handle_(HandleTable::Allocate(this)) {}
Referenceable::~Referenceable() { HandleTable::Release(handle_); }

Handle HandleTable::Allocate(Referenceable* target) {
    Table& t = TheTable();
    uint32_t index;
    if (t.freeHead != UINT32_MAX) {
        index = t.freeHead;
        t.freeHead = t.slots[index].nextFree;
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.push_back({});
        // push_back may move the slots, so the pointer that Resolve reads has to be renewed.
        detail::gHandleSlots = t.slots.data();
        detail::gHandleSlotCount = t.slots.size();
    }
    Slot& s = t.slots[index];
    s.target = target;
    s.nextFree = UINT32_MAX;
    ++t.live;
    return {index, s.generation};
}

void HandleTable::Release(Handle h) {
    Table& t = TheTable();
    if (h.index >= t.slots.size()) return;
    Slot& s = t.slots[h.index];
    // A handle already released no longer matches, so releasing it again changes nothing.
    if (s.generation != h.generation) return;
    s.target = nullptr;
    // Skips 0 on wrap-around, since generation 0 marks an empty handle.
    if (++s.generation == 0) s.generation = 1;
    s.nextFree = t.freeHead;
    t.freeHead = h.index;
    --t.live;
}

size_t HandleTable::LiveCount() { return TheTable().live; }

}  // namespace tether

#pragma once
// Generation-checked references.
//
// Every scene object and component owns a slot in one process-wide handle table. A `Ref<T>` stores the
// slot index and the generation the slot had when the reference was taken; once its target is destroyed
// the slot's generation moves on and the reference reads as empty. References may therefore be kept in
// fields, static single instances, event subscriptions and scheduled calls without ever dangling.
//
// The table is process-wide (not per World) so that static references outlive the world that made
// their target and still read as empty afterwards.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace tether {

struct Handle {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 is never a live generation: a default Handle is empty
    friend bool operator==(const Handle&, const Handle&) = default;
    bool IsNull() const { return generation == 0; }
    uint64_t Key() const { return (uint64_t(generation) << 32) | index; }
};

// Base of everything a Ref can point at. Not copyable: an address is an identity.
class Referenceable {
public:
    Referenceable();
    virtual ~Referenceable();
    Referenceable(const Referenceable&) = delete;
    Referenceable& operator=(const Referenceable&) = delete;
    Handle handle() const { return handle_; }

private:
    Handle handle_;
};

namespace detail {
struct HandleSlot {
    Referenceable* target = nullptr;
    uint32_t generation = 1;
    uint32_t nextFree = UINT32_MAX;
};
// The table's slots, republished by HandleTable whenever the slot list grows (and cleared when the
// table goes at exit), so that Resolve, the hottest call of every Ref, is inline.
inline const HandleSlot* gHandleSlots = nullptr;
inline size_t gHandleSlotCount = 0;
}  // namespace detail

class HandleTable {
public:
    static Handle Allocate(Referenceable* target);
    static void Release(Handle h);
    static Referenceable* Resolve(Handle h) {
        if (h.generation == 0 || h.index >= detail::gHandleSlotCount) return nullptr;
        const detail::HandleSlot& s = detail::gHandleSlots[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }
    static size_t LiveCount();
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Referenceable*>(target)->handle() : Handle{}) {}
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return static_cast<T*>(HandleTable::Resolve(handle_)); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this was set to something that has since been destroyed.
    bool IsStale() const { return !handle_.IsNull() && Get() == nullptr; }
    Handle handle() const { return handle_; }
    void Reset() { handle_ = {}; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    Handle handle_;
};

}  // namespace tether

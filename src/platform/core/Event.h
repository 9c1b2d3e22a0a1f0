#pragma once
// Static events: a process-wide event that calls its subscribers synchronously, in the order in which
// they subscribed. Raising with no subscriber does nothing.
//
// A subscription belongs to a component: it ends when the component is destroyed (its Ref goes stale)
// or when the component calls Unsubscribe with the token it was given. Subscribing or unsubscribing
// during a raise is safe: subscribers added during a raise are first called by the next raise; one
// removed during a raise is not called after its removal.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"

namespace tether {

using SubscriptionToken = uint64_t;

template <class... Args>
class StaticEvent {
public:
    using Callback = std::function<void(Args...)>;

    SubscriptionToken Subscribe(Component* owner, Callback fn) {
        const SubscriptionToken token = ++lastToken_;
        subs_.push_back({Ref<Component>(owner), token, std::move(fn), false});
        return token;
    }
    template <class T>
    SubscriptionToken Subscribe(T* owner, void (T::*method)(Args...)) {
        Ref<T> self(owner);
        return Subscribe(owner, [self, method](Args... args) {
            if (T* t = self.Get()) (t->*method)(args...);
        });
    }
    void Unsubscribe(SubscriptionToken token) {
        for (auto& s : subs_)
            if (s.token == token) s.removed = true;
        Compact();
    }
    // True when at least one live subscription exists.
    bool HasSubscribers() const {
        for (const auto& s : subs_)
            if (!s.removed && s.owner) return true;
        return false;
    }
    size_t SubscriberCount() const {
        size_t n = 0;
        for (const auto& s : subs_)
            if (!s.removed && s.owner) ++n;
        return n;
    }
    void Raise(Args... args) {
        ++depth_;
        const size_t n = subs_.size();
        for (size_t i = 0; i < n; ++i) {
            if (subs_[i].removed || !subs_[i].owner) continue;
            Callback fn = subs_[i].fn;  // the vector may grow during the call
            fn(args...);
        }
        --depth_;
        Compact();
    }
    // Drops every subscription (for tests that reuse the process-wide events).
    void Clear() {
        for (auto& s : subs_) s.removed = true;
        Compact();
    }

private:
    struct Sub {
        Ref<Component> owner;
        SubscriptionToken token;
        Callback fn;
        bool removed;
    };
    void Compact() {
        if (depth_ > 0) return;
        std::erase_if(subs_, [](const Sub& s) { return s.removed || !s.owner; });
    }
    std::vector<Sub> subs_;
    SubscriptionToken lastToken_ = 0;
    int depth_ = 0;
};

}  // namespace tether

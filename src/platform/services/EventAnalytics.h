#pragma once
// The event analytics service: custom events, progression events and remote configuration.
//
// Main thread; fire-and-forget: each call is written through the shared AnalyticsOutput (journal, log,
// sinks, transport). Needs no World; also a System so that game code finds it with
// world.GetSystem<EventAnalytics>(). No per-frame work.
//
// Remote configuration: text values by key. They come from
//   - `remote_config.json` in the data folder, an object of key -> text (numbers and true/false are
//     taken as their JSON text), read by Initialize(); a broken file is logged (path and key) and
//     ignored;
//   - ApplyRemoteConfig, the hook through which tests (and later a transport) deliver values.
// Each delivery that brings at least one value calls the update callbacks, synchronously, in the order
// they subscribed. GetRemoteValue answers from the values delivered so far, or with the default.
//
// Update callbacks never dangle: a subscription with an owner ends by itself once the owner is
// destroyed (its Ref reads empty); any subscription ends with UnsubscribeRemoteConfigUpdated(token).
// Subscribing or unsubscribing from inside a callback is safe: a new subscriber is first called by the
// next delivery, a removed one is not called after its removal.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Handle.h"
#include "platform/core/System.h"
#include "platform/services/AnalyticsOutput.h"

namespace tether {

class EventAnalytics : public System {
  public:
    static constexpr const char* kRemoteConfigFileName = "remote_config.json";

    explicit EventAnalytics(std::shared_ptr<AnalyticsOutput> output);

    void Initialize();
    void CustomEvent(std::string_view name, std::string_view payload);
    void ProgressionEvent(ProgressionStatus status, std::string_view environment, std::string_view stage);

    // `owner` may be null: the subscription then lasts until it is removed with its token.
    SubscriptionToken SubscribeRemoteConfigUpdated(Referenceable* owner, std::function<void()> callback);
    template <class T>
    SubscriptionToken SubscribeRemoteConfigUpdated(T* owner, void (T::*method)()) {
        Ref<T> self(owner);
        return SubscribeRemoteConfigUpdated(owner, [self, method] {
            if (T* t = self.Get()) (t->*method)();
        });
    }
    void UnsubscribeRemoteConfigUpdated(SubscriptionToken token);
    // Live subscriptions (owner still there, not removed).
    size_t RemoteConfigSubscriberCount() const;

    std::string GetRemoteValue(std::string_view key, std::string_view defaultValue);

    // Delivers remote values (merged over earlier ones) and, when there is at least one, calls the
    // update callbacks.
    void ApplyRemoteConfig(const std::vector<std::pair<std::string, std::string>>& values);

    bool initialized() const { return initialized_; }
    const std::shared_ptr<AnalyticsOutput>& output() const { return output_; }

  private:
    struct Subscription {
        Ref<Referenceable> owner;
        bool owned = false;
        SubscriptionToken token = 0;
        std::function<void()> callback;
        bool removed = false;
        bool live() const { return !removed && (!owned || owner); }
    };
    void LoadRemoteConfigFile();
    void Compact();

    std::shared_ptr<AnalyticsOutput> output_;
    std::map<std::string, std::string, std::less<>> remoteValues_;
    std::vector<Subscription> subscriptions_;
    SubscriptionToken lastToken_ = 0;
    int delivering_ = 0;
    bool initialized_ = false;
};

}  // namespace tether

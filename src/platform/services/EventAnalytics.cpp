/*
 * Turns each request into an AnalyticsCall tagged with its kind and hands it to the shared output,
 * and keeps the remote values together with the callbacks that watch them. Initialize reads the
 * optional config file and passes its usable entries to ApplyRemoteConfig, the same path that
 * values handed in by code take. Values are merged before the subscribers run, so a callback that
 * asks GetRemoteValue gets the new ones. To be called for the file's values, subscribe before
 * Initialize.
 */
#include "platform/services/EventAnalytics.h"

#include <cassert>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace tether {

EventAnalytics::EventAnalytics(std::shared_ptr<AnalyticsOutput> output) : output_(std::move(output)) {
    assert(output_ && "EventAnalytics needs an output (AnalyticsOutput::Create(\"\") for none)");
}

void EventAnalytics::Initialize() {
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::Initialize;
    output_->Emit(call);
    // Set before the file is read, so callbacks run by that delivery already see initialized() as
    // true.
    initialized_ = true;
    LoadRemoteConfigFile();
}

void EventAnalytics::CustomEvent(std::string_view name, std::string_view payload) {
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::CustomEvent;
    call.name = name;
    call.payload = payload;
    output_->Emit(call);
}

void EventAnalytics::ProgressionEvent(ProgressionStatus status, std::string_view environment,
                                      std::string_view stage) {
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::ProgressionEvent;
    call.status = status;
    call.environment = environment;
    call.stage = stage;
    output_->Emit(call);
}

SubscriptionToken EventAnalytics::SubscribeRemoteConfigUpdated(Referenceable* owner,
                                                               std::function<void()> callback) {
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::SubscribeRemoteConfig;
    output_->Emit(call);
    Subscription s;
    s.owner = Ref<Referenceable>(owner);
    // A null owner and a destroyed one both leave the Ref empty; this flag tells them apart, so
    // only the second ends the subscription.
    s.owned = owner != nullptr;
    s.token = ++lastToken_;
    s.callback = std::move(callback);
    subscriptions_.push_back(std::move(s));
    return lastToken_;
}

void EventAnalytics::UnsubscribeRemoteConfigUpdated(SubscriptionToken token) {
    // Only marks the entry: erasing during a delivery would shift the list under the loop's index,
    // so Compact puts that off until the delivery ends.
    for (Subscription& s : subscriptions_)
        if (s.token == token) s.removed = true;
    Compact();
}

size_t EventAnalytics::RemoteConfigSubscriberCount() const {
    size_t n = 0;
    for (const Subscription& s : subscriptions_) n += s.live() ? 1 : 0;
    return n;
}

std::string EventAnalytics::GetRemoteValue(std::string_view key, std::string_view defaultValue) {
    auto it = remoteValues_.find(key);
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::RemoteValue;
    call.key = key;
    call.defaultValue = defaultValue;
    // The call records the answer beside the default, and the caller gets that same recorded
    // value.
    call.value = it == remoteValues_.end() ? std::string(defaultValue) : it->second;
    output_->Emit(call);
    return call.value;
}

void EventAnalytics::ApplyRemoteConfig(const std::vector<std::pair<std::string, std::string>>& values) {
    if (values.empty()) return;
    AnalyticsCall call;
    call.kind = AnalyticsCallKind::RemoteConfigUpdated;
    call.values = values;
    output_->Emit(call);
    // Keys missing from this delivery keep their earlier values; a key listed twice ends with the
    // last one.
    for (const auto& [key, value] : values) remoteValues_[key] = value;

    // A counter rather than a flag, because a callback may call ApplyRemoteConfig itself: the
    // inner delivery goes from 2 back to 1, and only the outer one reaches 0 and compacts.
    ++delivering_;
    const size_t count = subscriptions_.size();  // those added by a callback wait for the next delivery
    for (size_t i = 0; i < count; ++i) {
        if (!subscriptions_[i].live()) continue;
        std::function<void()> callback = subscriptions_[i].callback;  // the list may grow during the call
        callback();
    }
    --delivering_;
    Compact();
}

void EventAnalytics::Compact() {
    if (delivering_ > 0) return;
    std::erase_if(subscriptions_, [](const Subscription& s) { return !s.live(); });
}

void EventAnalytics::LoadRemoteConfigFile() {
    if (output_->dataFolder().empty()) return;
    const std::string path = (std::filesystem::path(output_->dataFolder()) / kRemoteConfigFileName).string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // optional
    std::stringstream text;
    text << in.rdbuf();

    nlohmann::json config;
    try {
        config = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        std::string what = e.what();  // "[json.exception.parse_error.101] parse error at line 1, ..."
        if (const size_t tag = what.find("] "); tag != std::string::npos) what.erase(0, tag + 2);
        Log::Write("analytics: " + path + ": not valid JSON (" + what +
                   "); remote values keep their defaults");
        return;
    }
    if (!config.is_object()) {
        Log::Write("analytics: " + path +
                   ": expected an object of key to text; remote values keep their defaults");
        return;
    }
    std::vector<std::pair<std::string, std::string>> values;
    for (auto it = config.begin(); it != config.end(); ++it) {
        const nlohmann::json& v = it.value();
        if (v.is_string()) {
            values.emplace_back(it.key(), v.get<std::string>());
        } else if (v.is_number() || v.is_boolean()) {
            // Gives 3 as "3" and true as "true"; strings are handled above because dump() would
            // keep their quotes.
            values.emplace_back(it.key(), v.dump());
        } else {
            Log::Write("analytics: " + path + ": \"" + it.key() + "\": expected text; ignored");
        }
    }
    ApplyRemoteConfig(values);
}

}  // namespace tether

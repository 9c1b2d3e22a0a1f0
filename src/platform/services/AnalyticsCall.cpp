/*
 * Turns a recorded analytics call into one line of JSON. ToJsonLine writes the service and call
 * names first, then the arguments that belong to the call's kind. The service is worked out from
 * the kind and not stored, so a record cannot hold a mismatched pair. The name functions return
 * views of string literals, which stay valid for the whole run.
 */
#include "platform/services/AnalyticsCall.h"

#include <nlohmann/json.hpp>

namespace tether {

AnalyticsService AnalyticsCall::service() const {
    // Any kind not listed counts as an Events call, so a new publisher call needs its own case
    // here.
    switch (kind) {
        case AnalyticsCallKind::GameStarted:
        case AnalyticsCallKind::GameFinished:
            return AnalyticsService::Publisher;
        default:
            return AnalyticsService::Events;
    }
}

std::string_view ServiceName(AnalyticsService service) {
    return service == AnalyticsService::Publisher ? "publisher" : "events";
}

std::string_view CallName(AnalyticsCallKind kind) {
    switch (kind) {
        case AnalyticsCallKind::GameStarted:
            return "game_started";
        case AnalyticsCallKind::GameFinished:
            return "game_finished";
        case AnalyticsCallKind::Initialize:
            return "initialize";
        case AnalyticsCallKind::CustomEvent:
            return "custom";
        case AnalyticsCallKind::ProgressionEvent:
            return "progression";
        case AnalyticsCallKind::SubscribeRemoteConfig:
            return "subscribe_remote_config";
        case AnalyticsCallKind::RemoteValue:
            return "remote_value";
        case AnalyticsCallKind::RemoteConfigUpdated:
            return "remote_config_updated";
    }
    // Reached only by a value outside the enum. The switch has no default, which lets a compiler
    // warn about a kind that was given no name.
    return "unknown";
}

std::string_view ProgressionStatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Started:
            return "started";
        case ProgressionStatus::Completed:
            return "completed";
        case ProgressionStatus::Failed:
            return "failed";
    }
    return "unknown";
}

std::string ToJsonLine(const AnalyticsCall& call) {
    // The ordered type keeps keys in insertion order, where plain json would sort them, so the
    // order of the assignments below is the key order of the journal.
    nlohmann::ordered_json j;
    j["service"] = ServiceName(call.service());
    j["call"] = CallName(call.kind);
    switch (call.kind) {
        case AnalyticsCallKind::GameStarted:
            j["level"] = call.levelName;
            break;
        case AnalyticsCallKind::GameFinished:
            j["completed"] = call.completed;
            // The score is widened from float to double, so 0.5 is written as 0.5 but 0.1f as
            // 0.10000000149011612.
            j["score"] = call.score;
            break;
        case AnalyticsCallKind::CustomEvent:
            j["name"] = call.name;
            j["payload"] = call.payload;
            break;
        case AnalyticsCallKind::ProgressionEvent:
            j["status"] = ProgressionStatusName(call.status);
            j["environment"] = call.environment;
            j["stage"] = call.stage;
            break;
        case AnalyticsCallKind::RemoteValue:
            j["key"] = call.key;
            j["default"] = call.defaultValue;
            j["value"] = call.value;
            break;
        case AnalyticsCallKind::RemoteConfigUpdated: {
            // Starting from an explicit object makes an empty list come out as {} and not null. A
            // repeated key keeps its first position and takes the last value.
            nlohmann::ordered_json values = nlohmann::ordered_json::object();
            for (const auto& [k, v] : call.values) values[k] = v;
            j["values"] = std::move(values);
            break;
        }
        case AnalyticsCallKind::Initialize:
        case AnalyticsCallKind::SubscribeRemoteConfig:
            break;
    }
    // Replace, not throw, on text that is not UTF-8: a report must never take the frame down.
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tether

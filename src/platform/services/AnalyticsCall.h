#pragma once
// One call to an analytics service, as recorded, logged and written to the analytics journal.
//
// Journal format (`analytics.jsonl` in the data folder): one JSON object per line, UTF-8, keys in this
// order: "service", "call", then the call's arguments. Stable: fields are only ever added.
//
//   service      call                       arguments
//   "publisher"  "game_started"             "level": text
//   "publisher"  "game_finished"            "completed": true|false, "score": number
//   "events"     "initialize"               (none)
//   "events"     "custom"                   "name": text, "payload": text (the flattened payload)
//   "events"     "progression"              "status": "started"|"completed"|"failed",
//                                           "environment": text, "stage": text
//   "events"     "subscribe_remote_config"  (none)
//   "events"     "remote_value"             "key": text, "default": text, "value": text (what was returned)
//   "events"     "remote_config_updated"    "values": {key: text, ...} (the values that arrived)
//
// Example: {"service":"events","call":"custom","name":"level_started","payload":"levelNum=0;TimeInApp=0;"}
// Text that is not valid UTF-8 is written with U+FFFD in place of the bad bytes.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tether {

enum class AnalyticsService { Publisher, Events };

enum class AnalyticsCallKind {
    GameStarted,
    GameFinished,
    Initialize,
    CustomEvent,
    ProgressionEvent,
    SubscribeRemoteConfig,
    RemoteValue,
    RemoteConfigUpdated,
};

enum class ProgressionStatus { Started, Completed, Failed };

// A flat record: only the fields of its kind are meaningful, the others keep their defaults.
struct AnalyticsCall {
    AnalyticsCallKind kind = AnalyticsCallKind::Initialize;
    std::string levelName;                                    // GameStarted
    bool completed = false;                                   // GameFinished
    float score = 0;                                          // GameFinished
    std::string name;                                         // CustomEvent
    std::string payload;                                      // CustomEvent
    ProgressionStatus status = ProgressionStatus::Started;    // ProgressionEvent
    std::string environment;                                  // ProgressionEvent
    std::string stage;                                        // ProgressionEvent
    std::string key;                                          // RemoteValue
    std::string defaultValue;                                 // RemoteValue
    std::string value;                                        // RemoteValue: the text returned
    std::vector<std::pair<std::string, std::string>> values;  // RemoteConfigUpdated, in key order

    AnalyticsService service() const;
};

std::string_view ServiceName(AnalyticsService service);
std::string_view CallName(AnalyticsCallKind kind);
std::string_view ProgressionStatusName(ProgressionStatus status);

// The journal line for `call`, without the line break.
std::string ToJsonLine(const AnalyticsCall& call);

}  // namespace tether

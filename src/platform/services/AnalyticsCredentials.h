#pragma once
// The application id and access key that a real analytics transport would need. They come from
// settings only, never from the code:
//   1. the environment variables TETHER_ANALYTICS_APP_ID and TETHER_ANALYTICS_ACCESS_KEY;
//   2. for any of the two not set there, `analytics_settings.json` in the data folder:
//      {"applicationId": "...", "accessKey": "..."}.
// Neither value is ever logged or written to the journal; log lines name only where they came from.
#include <string>

namespace tether {

struct AnalyticsCredentials {
    static constexpr const char* kApplicationIdVariable = "TETHER_ANALYTICS_APP_ID";
    static constexpr const char* kAccessKeyVariable = "TETHER_ANALYTICS_ACCESS_KEY";
    static constexpr const char* kSettingsFileName = "analytics_settings.json";

    std::string applicationId;
    std::string accessKey;

    bool complete() const { return !applicationId.empty() && !accessKey.empty(); }

    // Never fails: a missing settings file is normal; a broken one is logged with its path and field.
    static AnalyticsCredentials Load(const std::string& dataFolder);
};

}  // namespace tether

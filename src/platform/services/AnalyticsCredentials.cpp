/*
 * Gathers the two credentials by precedence: the environment first, then the settings file for
 * whatever is still empty. Every early return hands back what has been found so far, possibly only
 * one of the two, so a caller has to ask complete() before using them.
 */
#include "platform/services/AnalyticsCredentials.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/Log.h"

namespace tether {
namespace {

// An unset variable and one set to nothing both give empty text, so in either case the settings
// file may supply the value.
std::string FromEnvironment(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? value : "";
}

// Reads `field` of the settings object into `out` when `out` is still empty.
void FromSettings(const nlohmann::json& settings, const char* field, const std::string& path,
                  std::string& out) {
    if (!out.empty()) return;
    auto it = settings.find(field);
    if (it == settings.end()) return;
    // Tested first because get<std::string>() throws on any other type, and Load calls this
    // outside its try block.
    if (!it->is_string()) {
        Log::Write("analytics: " + path + ": " + field + ": expected text");
        return;
    }
    out = it->get<std::string>();
}

}  // namespace

AnalyticsCredentials AnalyticsCredentials::Load(const std::string& dataFolder) {
    AnalyticsCredentials c;
    c.applicationId = FromEnvironment(kApplicationIdVariable);
    c.accessKey = FromEnvironment(kAccessKeyVariable);
    // When the environment supplies both values the file is not even opened, so a broken one goes
    // unreported.
    if (c.complete() || dataFolder.empty()) return c;

    const std::string path = (std::filesystem::path(dataFolder) / kSettingsFileName).string();
    std::ifstream in(path, std::ios::binary);
    if (!in) return c;
    std::stringstream text;
    text << in.rdbuf();
    nlohmann::json settings;
    try {
        settings = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        // Only the parser's position, not its excerpt of the file: the excerpt could hold the key.
        const auto* parse = dynamic_cast<const nlohmann::json::parse_error*>(&e);
        Log::Write("analytics: " + path + ": not valid JSON" +
                   (parse ? " (at byte " + std::to_string(parse->byte) + ")" : std::string()));
        return c;
    }
    // Text such as [] is valid JSON and passes the parse, but has no fields to look up.
    if (!settings.is_object()) {
        Log::Write("analytics: " + path + ": expected an object");
        return c;
    }
    FromSettings(settings, "applicationId", path, c.applicationId);
    FromSettings(settings, "accessKey", path, c.accessKey);
    return c;
}

}  // namespace tether

/*
 * Boots the game and turns its level events into analytics calls. Creation publishes INSTANCE and
 * sets up input; scene start then schedules the load of levelToLoad and marks the object to
 * outlive it. The Log methods build on LevelPayload and send to whichever analytics systems the
 * world has. Remote config reaches REMOTE_FLOAT_VALUE only after PrepareRemoteEvents has
 * subscribed.
 */
#include "game/flow/loader.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/PublisherAnalytics.h"

namespace tether::game {

AnalyticsPayload& AnalyticsPayload::Add(const std::string& key, int32_t value) {
    // Pairs keep the order of the calls, and a repeated key is stored again rather than replaced.
    pairs_.emplace_back(key, std::to_string(value));
    return *this;
}

AnalyticsPayload& AnalyticsPayload::Add(const std::string& key, const std::string& value) {
    pairs_.emplace_back(key, value);
    return *this;
}

std::string AnalyticsPayload::Flatten() const {
    std::string out;
    // Level 3 after 12 seconds gives "levelNum=3;TimeInApp=12;", with the last pair closed by a
    // semicolon too.
    for (const auto& [k, v] : pairs_) out += k + "=" + v + ";";
    return out;
}

void loader::OnCreated() {
    INSTANCE = this;
    if (auto* input = world().GetSystem<InputSystem>()) input->SetMultiTouchEnabled(false);
    // The value is static and would otherwise carry over from an earlier loader.
    REMOTE_FLOAT_VALUE = 0;
}

void loader::OnSceneStart() {
    world().SetTargetFrameRate(60);
    world().Invoke(this, &loader::LoadALevel, 0.1f);
    // Has to be in place before the delayed load runs, or this object would go away with the boot
    // scene.
    world().KeepAcrossLoads(&gameObject());
    if (auto* events = world().GetSystem<EventAnalytics>()) events->Initialize();
}

void loader::LoadALevel() { world().LoadScene(levelToLoad); }

// The zero is a fixed prefix, not padding: 7 gives level_07 and 12 gives level_012. Changing it
// would file the same level's progress under a new name.
std::string loader::StageName(int32_t level) { return "level_0" + std::to_string(level); }

int32_t loader::TimeInApp() const {
    // The scene clock is a sum of frame steps and runs a few ulps short: 3.5 s after the load reads
    // 3.4999999999999996, which would round down. Snapped to the microsecond first, a tie stays a tie.
    const double seconds = std::round(world().time().timeSinceSceneLoad() * 1e6) / 1e6;
    // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return RoundHalfEven(seconds);
}

AnalyticsPayload loader::LevelPayload(int32_t level) const {
    AnalyticsPayload p;
    // Callers append to this payload, so these two pairs come first in each event.
    p.Add("levelNum", level).Add("TimeInApp", TimeInApp());
    return p;
}

void loader::LogLevelLevelStarted(int32_t level) {
    // The two services are looked up separately, so either may be absent without silencing the
    // other.
    if (auto* pub = world().GetSystem<PublisherAnalytics>()) pub->GameStarted(std::to_string(level));
    if (auto* events = world().GetSystem<EventAnalytics>()) {
        events->CustomEvent("level_started", LevelPayload(level).Flatten());
        events->ProgressionEvent(ProgressionStatus::Started, "Levels", StageName(level));
    }
}

void loader::LogLevelCompleteEvent(int32_t level) {
    // The level goes out as a float here, which holds whole numbers exactly up to 16,777,216.
    if (auto* pub = world().GetSystem<PublisherAnalytics>()) pub->GameFinished(true, static_cast<float>(level));
    if (auto* events = world().GetSystem<EventAnalytics>()) {
        events->CustomEvent("level_complete", LevelPayload(level).Flatten());
        events->ProgressionEvent(ProgressionStatus::Completed, "Levels", StageName(level));
    }
}

void loader::LogLevelFailEvent(int32_t level) {
    if (auto* pub = world().GetSystem<PublisherAnalytics>()) pub->GameFinished(false, static_cast<float>(level));
    if (auto* events = world().GetSystem<EventAnalytics>()) {
        events->CustomEvent("level_fail", LevelPayload(level).Flatten());
        events->ProgressionEvent(ProgressionStatus::Failed, "Levels", StageName(level));
    }
}

void loader::LogLevelRestartedEvent(int32_t level) {
    // A restart is sent as a custom event only; the publisher and the progression get nothing.
    if (auto* events = world().GetSystem<EventAnalytics>())
        events->CustomEvent("level_restart", LevelPayload(level).Flatten());
}

void loader::LogLevelStepEvent(int32_t level, int32_t score) {
    AnalyticsPayload p = LevelPayload(level);
    p.Add("score", score)
        .Add("levelCollection1", level)
        .Add("levelCollection2", level)
        .Add("missionType", std::string("Pulled A Car"))
        .Add("missionName", std::string("Car pull"));
    if (auto* events = world().GetSystem<EventAnalytics>()) events->CustomEvent("level_step", p.Flatten());
}

void loader::LogHintUsedEvent(int32_t level, bool free) {
    AnalyticsPayload p = LevelPayload(level);
    p.Add("free", free ? 1 : 0);
    if (auto* events = world().GetSystem<EventAnalytics>()) events->CustomEvent("hint_used", p.Flatten());
}

void loader::PrepareRemoteEvents() {
    if (auto* events = world().GetSystem<EventAnalytics>())
        events->SubscribeRemoteConfigUpdated(this, [this] { RemoteConfigUpdated(); });
}

float loader::ParseRemoteFloat(const std::string& text) {
    // from_chars skips no leading blanks and accepts no plus sign, so both are stripped first: "
    // +1.5 " is parsed as "1.5". The cast matters because isspace is undefined for negative char
    // values.
    size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b < e && text[b] == '+') ++b;
    float value = 0;
    const auto [ptr, ec] = std::from_chars(text.data() + b, text.data() + e, value);
    // The number must use up the whole text: "1,5" stops at the comma and gives 0. Empty text and
    // values too large for a float also give 0.
    if (ec != std::errc() || ptr != text.data() + e || b == e) return 0;
    // "nan", "inf" and "infinity" parse, but they are words, not numbers.
    if (!std::isfinite(value)) return 0;
    return value;
}

void loader::RemoteConfigUpdated() {
    auto* events = world().GetSystem<EventAnalytics>();
    // The fallback text parses to 0, so a missing service gives the same result as a range of
    // zero.
    const std::string text = events ? events->GetRemoteValue("range", "0.0") : std::string("0.0");
    REMOTE_FLOAT_VALUE = ParseRemoteFloat(text);
}

}  // namespace tether::game

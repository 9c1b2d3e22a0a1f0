#pragma once
// The boot object: sets up input and frame rate, loads the game scene, survives scene loads, and is
// the game's one bridge to the publisher and event analytics services. Every caller checks INSTANCE:
// a game scene started without the boot scene plays without analytics.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/World.h"

namespace tether::game {

// Ordered key-value pairs flattened as "key=value;" each, no escaping.
class AnalyticsPayload {
public:
    AnalyticsPayload& Add(const std::string& key, int32_t value);
    AnalyticsPayload& Add(const std::string& key, const std::string& value);
    std::string Flatten() const;

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
};

class loader : public Component {
public:
    static constexpr const char* kTypeName = "loader";
    static void Describe(FieldBuilder<loader>& b) { b.Field<&loader::levelToLoad>("levelToLoad"); }
    static void CheckData(const loader& self, DataCheck& check) {
        if (!check.SceneExists(self.levelToLoad))
            check.Problem("levelToLoad", "names no scene (no assets/scenes/" + self.levelToLoad + ".json)");
    }

    static inline Ref<loader> INSTANCE;
    std::string levelToLoad = "Main";
    static inline float REMOTE_FLOAT_VALUE = 0;

    void LogLevelLevelStarted(int32_t level);
    void LogLevelCompleteEvent(int32_t level);
    void LogLevelFailEvent(int32_t level);
    void LogLevelRestartedEvent(int32_t level);
    void LogLevelStepEvent(int32_t level, int32_t score);
    // A hint shown on `level`; `free`: it cost no coins (the level's first).
    void LogHintUsedEvent(int32_t level, bool free);
    void LoadALevel();
    void PrepareRemoteEvents();

    // "level_0" followed by the level in decimal.
    static std::string StageName(int32_t level);
    // Seconds since the current scene was loaded, to the nearest integer, ties to even.
    int32_t TimeInApp() const;
    // Parses a remote value with a decimal point; 0 when the whole text is not a finite number.
    static float ParseRemoteFloat(const std::string& text);

protected:
    void OnCreated() override;
    void OnSceneStart() override;

private:
    void RemoteConfigUpdated();
    AnalyticsPayload LevelPayload(int32_t level) const;
};

}  // namespace tether::game

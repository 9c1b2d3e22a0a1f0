#pragma once
// Assembles the engine: a World with every system, the component types, the data loader and the
// assets, for a window run or a headless one. The app and the test fixture build the same engine.
//
// Ownership: Engine owns the World, which owns the systems; the log file sink lives as long as the
// Engine.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

union SDL_Event;

namespace tether {

class AnalyticsOutput;

struct EngineOptions {
    bool headless = true;
    // Empty: SDL's per-user folder. "-" (tests): no files at all, the store in memory.
    std::string dataDir;
    std::string assetsDir;
    bool logToFile = true;
    // The analytics journal (analytics.jsonl in the data folder). Off: calls reach the log only (a
    // browser, whose storage would otherwise grow by a journal at every visit).
    bool analyticsJournal = true;
    // A window opens its sound device at its first sound, so a screen that has made none does not pay
    // for it. On: after its first frame instead (a browser starts an audio context only inside a
    // gesture, so the context must be there when the first tap comes, or that tap's sound is lost).
    bool soundAfterFirstFrame = false;
    // A level author's loop: the level being played is rebuilt whenever its file changes.
    bool watchLevels = false;
    // Window runs only: open a window (false for an offscreen drawing test with its own window).
    int windowWidth = 540;
    int windowHeight = 960;
    // The world's random seed (--seed, or a recording's); without one the engine draws one from the
    // system's entropy and the clock. Either way it is written to the log.
    std::optional<uint32_t> seed;
};

class Engine {
  public:
    explicit Engine(const EngineOptions& options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return *world_; }
    const TypeRegistry& types() const { return types_; }
    const std::string& dataDir() const { return dataDir_; }
    const std::string& assetsDir() const { return assetsDir_; }
    bool headless() const { return headless_; }
    // The writer both analytics services share (tests attach a recording sink to it).
    const std::shared_ptr<AnalyticsOutput>& analytics() const { return analytics_; }

    // Checks every scene and template under the assets folder; prints errors, returns their count.
    int ValidateAssets(std::vector<std::string>& errors);

    uint32_t seed() const { return seed_; }

    // ---- the app in the background ----
    // The window losing focus or being minimised, or the app going to the background, pauses the
    // game: no frames run (game time, physics, tweens and sequences stand still), sound pauses, and the
    // save store's pending writes are flushed. Focus back, restored, or in the foreground again resumes
    // once no reason is left. Other events are ignored. Main thread, between frames.
    void HandleSdlEvent(const SDL_Event& event);
    bool paused() const { return pauseReasons_ != 0; }
    // Runs one world frame of `dt` seconds unless paused; returns whether it ran.
    bool Step(double dt);

  private:
    enum PauseReason : uint32_t { kFocusLost = 1, kMinimised = 2, kInBackground = 4 };
    void SetPauseReason(PauseReason reason, bool on);
    void RegisterTypes();
    void LoadAssets();

    TypeRegistry types_;
    std::shared_ptr<AnalyticsOutput> analytics_;
    std::unique_ptr<World> world_;
    std::unique_ptr<FileLogSink> fileLog_;
    std::string dataDir_;
    std::string assetsDir_;
    bool headless_ = true;
    uint32_t seed_ = 0;
    uint32_t pauseReasons_ = 0;
};

}  // namespace tether

#pragma once
// Assembles the engine: a World with every system, the component types, the data loader and the
// assets, for a window run or a headless one. The app and the test fixture build the same engine.
//
// Ownership: Engine owns the World, which owns the systems; the log file sink lives as long as the
// Engine.
#include <memory>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/TypeInfo.h"
#include "platform/core/World.h"

namespace tether {

class AnalyticsOutput;

struct EngineOptions {
    bool headless = true;
    // Empty: SDL's per-user folder. "-" (tests): no files at all, the store in memory.
    std::string dataDir;
    std::string assetsDir;
    bool logToFile = true;
    // A level author's loop: the level being played is rebuilt whenever its file changes.
    bool watchLevels = false;
    // Window runs only: open a window (false for an offscreen drawing test with its own window).
    int windowWidth = 540;
    int windowHeight = 960;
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

private:
    void RegisterTypes();
    void LoadAssets();

    TypeRegistry types_;
    std::shared_ptr<AnalyticsOutput> analytics_;
    std::unique_ptr<World> world_;
    std::unique_ptr<FileLogSink> fileLog_;
    std::string dataDir_;
    std::string assetsDir_;
    bool headless_ = true;
};

}  // namespace tether

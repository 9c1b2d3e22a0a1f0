#pragma once
// Headless game fixture: the engine exactly as the program assembles it (every system, the real
// assets, real physics), stepped in exact 1/60 s frames, with scripted touches and recordings of the
// log, analytics, haptics and sounds.
//
// Each fixture owns a fresh World with an in-memory save store (or a folder, when given), so tests never
// see each other's progress. Small level templates can be given as text (AddFile) before a scene loads.
#include <memory>
#include <string>
#include <vector>

#include "app/Engine.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/data/DataLoader.h"
#include "platform/input/InputSystem.h"
#include "platform/services/AnalyticsSink.h"
#include "platform/services/Haptics.h"
#include "platform/store/StoreSystem.h"

namespace tether::testing {

class GameFixture {
public:
    // dataDir "-" (the default): the save store in memory and no files. assetsDir: the shipped assets,
    // or a folder of the test's own. drawn: a real window and GL context (SDL_VIDEODRIVER=offscreen in
    // tests), so that frames are drawn and can be captured.
    explicit GameFixture(std::string dataDir = "-", std::string assetsDir = TETHER_ASSETS_DIR, bool drawn = false);
    ~GameFixture();

    Engine& engine() { return *engine_; }
    World& world() { return engine_->world(); }
    SaveStore& store() { return world().GetSystem<StoreSystem>()->store(); }
    InputSystem& input() { return *world().GetSystem<InputSystem>(); }
    AudioSystem& audio() { return *world().GetSystem<AudioSystem>(); }
    Haptics& haptics() { return *world().GetSystem<Haptics>(); }
    DataLoader& data() { return *world().GetSystem<DataLoader>(); }

    // A file under assets/ that exists only for this fixture (e.g. "levels/test_a.json").
    void AddFile(const std::string& relPath, std::string text) { data().SetFileText(relPath, std::move(text)); }
    // Asks for the scene and runs the frame that builds it.
    void Load(const std::string& scene);
    void Step(int frames = 1);
    void StepSeconds(double seconds);
    // Frames completed so far (the number of the next frame).
    int frame() const;

    // A tap (down now, up two frames later) at a screen point or on a point of the ground plane seen
    // through the main camera. Returns once the down has been queued; step to let it act.
    void TapScreen(Vec2 screen);
    void TapGround(float x, float z);
    Vec2 GroundToScreen(float x, float z);
    // Loads an input script (frames counted from the world's first frame); false with the error logged.
    bool PlayScript(const std::string& path);

    int Pulses(HapticPulse pulse) const;
    // Plays of the clip named `clip` so far.
    int Plays(const std::string& clip) { return audio().CountPlays(clip); }

    RecordingLogSink log;
    std::unique_ptr<RecordingAnalyticsSink> analytics;

private:
    std::unique_ptr<Engine> engine_;
    int pendingUpFrame_ = -1;
    Vec2 pendingUpPosition_{0, 0};
};

}  // namespace tether::testing

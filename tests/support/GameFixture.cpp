/*
 * Builds an engine for a test and drives it by hand: time moves only when Step runs, each pass
 * advancing the world by 1/60 s. Taps queue their press at once and leave the release pending, so
 * it reaches the input system only through later steps or another tap.
 */
#include "support/GameFixture.h"

#include <cmath>
#include <cstdlib>

#include "platform/render/Camera.h"

namespace tether::testing {

namespace {
EngineOptions Options(const std::string& dataDir, const std::string& assetsDir, bool drawn) {
    EngineOptions o;
    o.headless = !drawn;
    o.dataDir = dataDir;
    o.assetsDir = assetsDir;
    o.logToFile = false;
    o.seed = 5489u;  // tests repeat their draws; a test that needs others seeds the world itself
    return o;
}
}  // namespace

GameFixture::GameFixture(std::string dataDir, std::string assetsDir, bool drawn) {
    // TETHER_TEST_LOG=1 shows the game's log while a test runs.
    Log::SetEchoToStderr(std::getenv("TETHER_TEST_LOG") != nullptr);
    engine_ = std::make_unique<Engine>(Options(dataDir, assetsDir, drawn));
    analytics = std::make_unique<RecordingAnalyticsSink>(engine_->analytics());
    // Scripted ground points are converted through the scene's main camera at that frame.
    input().SetWorldToScreen([this](const Vec3& p) { return GroundToScreen(p.x, p.z); });
}

GameFixture::~GameFixture() {
    // The sink was built on the engine's analytics, so it must go first; members are destroyed in
    // reverse order of declaration, which would otherwise take the engine before it.
    analytics.reset();
    engine_.reset();
    Log::SetEchoToStderr(true);
}

void GameFixture::Load(const std::string& scene) {
    world().LoadScene(scene);
    Step();
}

int GameFixture::frame() const { return static_cast<int>(engine_->world().time().frameCount); }

void GameFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) {
        // Checked before the world steps, so the release is queued ahead of the frame it is due
        // in.
        if (pendingUpFrame_ >= 0 && frame() >= pendingUpFrame_) {
            input().QueueEvent(InputEvent::Up(0, pendingUpPosition_));
            pendingUpFrame_ = -1;
        }
        world().Step(1.0 / 60.0);
    }
}

// Rounds to the nearest frame: 0.01 s is 0.6 and runs one frame, 0.005 s is 0.3 and runs none.
void GameFixture::StepSeconds(double seconds) { Step(static_cast<int>(std::lround(seconds * 60.0))); }

void GameFixture::TapScreen(Vec2 screen) {
    if (pendingUpFrame_ >= 0) {
        input().QueueEvent(InputEvent::Up(0, pendingUpPosition_));
        Step();
    }
    input().QueueEvent(InputEvent::Down(0, screen));
    // A tap at frame 10 is due for release at 12, so Step(3) is needed to play it out.
    pendingUpFrame_ = frame() + 2;
    pendingUpPosition_ = screen;
}

Vec2 GameFixture::GroundToScreen(float x, float z) {
    Camera* cam = Camera::Main(world());
    // With no main camera the result is (0, 0), and a ground tap lands there without an error.
    const Vec3 s = cam ? cam->WorldToScreenPoint(Vec3(x, 0, z)) : Vec3(0);
    return Vec2(s.x, s.y);
}

void GameFixture::TapGround(float x, float z) { TapScreen(GroundToScreen(x, z)); }

bool GameFixture::PlayScript(const std::string& path) {
    std::string error;
    if (!input().LoadScript(path, error)) {
        Log::Write(error);
        return false;
    }
    return true;
}

int GameFixture::Pulses(HapticPulse pulse) const {
    int n = 0;
    for (const HapticRecord& r : engine_->world().GetSystem<Haptics>()->pulses())
        if (r.pulse == pulse) ++n;
    return n;
}

}  // namespace tether::testing

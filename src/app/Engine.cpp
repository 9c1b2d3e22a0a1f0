#include "app/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>

#include "game/GameTypes.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/data/AssetValidator.h"
#include "platform/data/DataLoader.h"
#include "platform/data/MaterialDesc.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AnalyticsOutput.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/PublisherAnalytics.h"
#include "platform/store/DataFolder.h"
#include "platform/store/StoreSystem.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"

namespace tether {

namespace {
// Rumble needs SDL's controller subsystem, which is started once the first frames are up.
constexpr uint64_t kControllersAfterFrame = 30;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

ShaderKind ShaderFromName(const std::string& name) {
    const auto names = EnumNames(ShaderKind{});
    for (size_t i = 0; i < names.size(); ++i)
        if (Lower(name) == names[i]) return static_cast<ShaderKind>(i);
    return ShaderKind::Lit;
}
// Layer names and physics settings come from the project file.
void ApplyProjectSettings(World& world, const ProjectSettings& project) {
    auto* physics = world.GetSystem<PhysicsSystem>();
    if (!physics) return;
    PhysicsSettings s = physics->settings();
    s.layerNames.assign(project.layers.begin(), project.layers.end());
    while (!s.layerNames.empty() && s.layerNames.back().empty()) s.layerNames.pop_back();
    s.queriesHitTriggers = project.physics.queriesHitTriggers;
    s.gravity = project.physics.gravity;
    s.fixedTimeStep = project.physics.fixedStep;
    if (!physics->SetSettings(s)) {
        Log::Write("assets/project.json: physics settings refused; defaults kept");
        return;
    }
    world.SetFixedDeltaTime(s.fixedTimeStep);
}
}  // namespace

Engine::Engine(const EngineOptions& options) : world_(std::make_unique<World>()) {
    headless_ = options.headless;
    assetsDir_ = options.assetsDir.empty() ? std::string(TETHER_DEFAULT_ASSETS_DIR) : options.assetsDir;

    // Data folder: "-" keeps everything in memory (tests); otherwise --data-dir or the per-user folder.
    if (options.dataDir != "-") {
        if (auto folder = ResolveDataFolder(options.dataDir)) {
            dataDir_ = folder.value();
        } else {
            Log::Write("no data folder (" + folder.error() + "): progress lasts for this run only");
        }
    }
    if (!dataDir_.empty() && options.logToFile) {
        fileLog_ = std::make_unique<FileLogSink>(dataDir_ + "/tether.log");
        Log::AddSink(fileLog_.get());
    }

    World& w = *world_;
    RegisterTypes();

    // Order matters within each frame phase (see World.h): input first, so the UI sees this frame's
    // touches; physics before the tweens that follow its steps; the UI after the tweens; drawing last.
    w.AddSystem(std::make_unique<InputSystem>());
    auto* store = w.AddSystem(std::make_unique<StoreSystem>(dataDir_.empty() ? SaveStore::OpenInMemory()
                                                                             : SaveStore::Open(dataDir_)));
    PhysicsSystem::Install(w);
    w.AddSystem(std::make_unique<TweenSystem>());
    AudioDeviceSettings audio;
    if (headless_) audio.output = AudioOutput::Silent;
    auto* audioSystem = w.AddSystem(std::make_unique<AudioSystem>(audio));
    auto* haptics = w.AddSystem(std::make_unique<Haptics>());
    analytics_ = AnalyticsOutput::Create(dataDir_);
    w.AddSystem(std::make_unique<PublisherAnalytics>(analytics_));
    w.AddSystem(std::make_unique<EventAnalytics>(analytics_));
    UiSystem* ui = UiSystem::Install(w, assetsDir_ + "/fonts");
    if (headless_) {
        w.AddSystem(std::make_unique<RenderSystem>());
    } else {
        haptics->StartControllersAfter(kControllersAfterFrame);
        WindowSettings ws;
        ws.width = options.windowWidth;
        ws.height = options.windowHeight;
        std::string error;
        auto window = Window::Open(ws, &error);
        if (!window) Log::Write("no window (" + error + "): running without drawing");
        w.AddSystem(window ? std::make_unique<RenderSystem>(std::move(window)) : std::make_unique<RenderSystem>());
    }

    // The player's settings change what is heard and felt, never the game.
    ui->SetSaveStore(&store->store());
    ui->settings().SetSoundListener([audioSystem](bool on) { audioSystem->SetEnabled(on); });
    ui->settings().SetHapticsListener([haptics](bool on) { haptics->SetEnabled(on); });
    audioSystem->SetEnabled(ui->settings().soundOn());
    haptics->SetEnabled(ui->settings().hapticsOn());

    LoadAssets();
}

Engine::~Engine() {
    world_.reset();
    if (fileLog_) Log::RemoveSink(fileLog_.get());
}

void Engine::RegisterTypes() {
    RegisterPhysicsTypes(types_);
    RegisterRenderTypes(types_);
    RegisterAudioTypes(types_);
    RegisterUiTypes(types_);
    game::RegisterGameTypes(types_);
}

void Engine::LoadAssets() {
    World& w = *world_;
    auto* render = w.GetSystem<RenderSystem>();
    auto* audio = w.GetSystem<AudioSystem>();
    auto* ui = w.GetSystem<UiSystem>();

    const auto report = audio->clips().LoadFolder(assetsDir_ + "/sounds");
    for (const auto& e : report.errors) Log::Write(e);

    DataErrors errors;
    for (const MaterialDesc& d : LoadMaterialDescs(assetsDir_, errors)) {
        Material m(d.name, Color::White(), ShaderFromName(d.shader));
        for (const auto& [prop, colour] : d.colors) m.SetColor(prop, colour);
        render->materials().Add(m);
    }

    DataSources sources;
    sources.assetsDir = assetsDir_;
    sources.types = types_;
    sources.assets.Register("material", [render](std::string_view n) -> std::shared_ptr<void> {
        return render->materials().Find(n);
    });
    sources.assets.Register("clip", [audio](std::string_view n) -> std::shared_ptr<void> { return audio->clips().Find(n); });
    sources.assets.Register("font", [ui](std::string_view n) -> std::shared_ptr<void> {
        return ui->fonts().Get(n);
    });
    sources.project = LoadProjectSettings(assetsDir_, errors);
    errors.WriteToLog();
    ApplyProjectSettings(w, sources.project);
    InstallDataLoader(w, std::move(sources));
}

int Engine::ValidateAssets(std::vector<std::string>& errors) {
    const DataLoader* loader = world_->GetSystem<DataLoader>();
    return tether::ValidateAssets(assetsDir_, types_, loader->sources().assets, errors);
}

}  // namespace tether

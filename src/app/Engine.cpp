/*
 * Builds a running World from the options and then keeps it fed with frames and window events. The
 * constructor fills the type registry, adds the systems in frame order, wires them to each other
 * and loads the assets, which ends with the data loader that scenes are read through. After that a
 * host passes SDL events in between frames and calls Step, which both meet in one bit mask of
 * pause reasons: while a bit is set, no frame runs. The systems are reached by looking them up in
 * the World, so the loading code works only once the constructor has added them.
 */
#include "app/Engine.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "game/GameTypes.h"
#include "game/flow/PlanCheck.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTypes.h"
#include "platform/data/AssetValidator.h"
#include "platform/data/DataLoader.h"
#include "platform/data/MaterialDesc.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/CoincidentRenderers.h"
#include "platform/render/Material.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/AnalyticsOutput.h"
#include "platform/services/EventAnalytics.h"
#include "platform/services/Haptics.h"
#include "platform/services/PublisherAnalytics.h"
#include "game/tools/LevelWatcher.h"
#include "platform/store/DataFolder.h"
#include "platform/store/StoreSystem.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/UiSystem.h"

namespace tether {

namespace {
// What the render module draws: its shader names and the one property it reads.
const MaterialRules& DrawableMaterials() {
    // Built once, on the first call, and in this order, because the rules are made from the two
    // lists. They are static because callers get a reference that has to outlive the call.
    static const std::vector<std::string_view> shaders = [] {
        std::vector<std::string_view> out;
        for (const char* name : EnumNames(ShaderKind{})) out.emplace_back(name);
        return out;
    }();
    static const std::string_view properties[] = {Material::kMainColor};
    static const MaterialRules rules{shaders, properties};
    return rules;
}

// Two mesh renderers at one place flicker: which shows changes from run to run.
void ReportCoincidentRenderers(const GameObject& root, const std::string& label, DataErrors& errors) {
    for (const CoincidentPair& p : FindCoincidentRenderers(root)) {
        // Large enough for any three floats: %g prints at most 12 characters for a float, as in
        // -1.17549e-38, so the text needs 3 * 12 + 6 characters and the terminator, 43 in all.
        char at[96];
        std::snprintf(at, sizeof at, "(%g, %g, %g)", double(p.position.x), double(p.position.y),
                      double(p.position.z));
        errors.Add(
            label, p.secondPath, "position",
            std::string("a renderer at the same place as ") + p.firstPath + " " + at + ": they flicker");
    }
}

// Rumble needs SDL's controller subsystem, which is started once the first frames are up.
constexpr uint64_t kControllersAfterFrame = 30;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The name is lowered before the comparison but the table entry is not, so "LIT" and "lit" find
// the same entry. The position in the table is the enum value, and a name that matches nothing
// gives Lit.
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
    // Starts from a copy of the current settings, so whatever the project file does not cover
    // keeps its value.
    PhysicsSettings s = physics->settings();
    // Empty names are dropped only from the end, because a layer's number is its position: {"A",
    // "", "B", ""} becomes {"A", "", "B"} and B is still layer 2.
    s.layerNames.assign(project.layers.begin(), project.layers.end());
    while (!s.layerNames.empty() && s.layerNames.back().empty()) s.layerNames.pop_back();
    s.queriesHitTriggers = project.physics.queriesHitTriggers;
    s.gravity = project.physics.gravity;
    s.fixedTimeStep = project.physics.fixedStep;
    // The masks are asked of the copy after its layer names were replaced, so the order of these
    // assignments matters.
    s.queryOnlyLayers = s.GetMask(project.physics.queryOnlyLayers);
    s.debrisLayers = s.GetMask(project.physics.debrisLayers);
    if (!physics->SetSettings(s)) {
        Log::Write("assets/project.json: physics settings refused; defaults kept");
        return;
    }
    // Reached only when physics took the settings, so that the World's step and the physics step
    // stay equal. A refusal leaves both as they were.
    world.SetFixedDeltaTime(s.fixedTimeStep);
}
}  // namespace

Engine::Engine(const EngineOptions& options) : world_(std::make_unique<World>()) {
    headless_ = options.headless;
    assetsDir_ = options.assetsDir.empty() ? std::string(TETHER_DEFAULT_ASSETS_DIR) : options.assetsDir;

    // Data folder: "-" keeps everything in memory (tests); otherwise --data-dir or the per-user folder.
    if (options.dataDir != "-") {
        // A failed lookup is not fatal: dataDir_ stays empty, which from here on means the same as
        // "-", with no log file and an in-memory store.
        if (auto folder = ResolveDataFolder(options.dataDir)) {
            dataDir_ = folder.value();
        } else {
            Log::Write("no data folder (" + folder.error() + "): progress lasts for this run only");
        }
    }
    // The folder is made before anything goes into it, so that the log file is there from the first run.
    if (!dataDir_.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir_, ec);
    }
    if (!dataDir_.empty() && options.logToFile) {
        // Log is handed a plain pointer while fileLog_ owns the sink, so the sink has to be
        // removed from Log before it is destroyed; the destructor does that.
        fileLog_ = std::make_unique<FileLogSink>(dataDir_ + "/tether.log");
        Log::AddSink(fileLog_.get());
    }

    World& w = *world_;
    RegisterTypes();

    if (options.seed) {
        seed_ = *options.seed;
    } else {
        // Entropy where the system has it, mixed with the clock where it does not (random_device may
        // be deterministic on some platforms).
        std::random_device entropy;
        const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        // Folds the 64-bit clock count into 32 bits so that both halves count: a count of
        // 0x0000000500000003 contributes 3 ^ 5 = 6.
        seed_ = entropy() ^ static_cast<uint32_t>(now) ^ static_cast<uint32_t>(uint64_t(now) >> 32);
    }
    // Seeded before the first system is added, so a draw made while the systems are set up repeats
    // with the seed too.
    w.random().Seed(seed_);
    Log::Info("random seed " + std::to_string(seed_) + (options.seed ? " (given)" : "") + "; --seed " +
              std::to_string(seed_) + " repeats this run's draws");

    // Order matters within each frame phase (see World.h): input first, so the UI sees this frame's
    // touches; physics before the tweens that follow its steps; the UI after the tweens; drawing last.
    w.AddSystem(std::make_unique<InputSystem>());
    auto* store = w.AddSystem(std::make_unique<StoreSystem>(dataDir_.empty() ? SaveStore::OpenInMemory()
                                                                             : SaveStore::Open(dataDir_),
                                                           dataDir_));
    PhysicsSystem::Install(w);
    w.AddSystem(std::make_unique<TweenSystem>());
    AudioDeviceSettings audio;
    if (headless_) audio.output = AudioOutput::Silent;
    // A headless run opens its silent output at once, whatever soundAfterFirstFrame says; that
    // option only chooses between the two later moments of a window run.
    const DeviceOpening opening = headless_                      ? DeviceOpening::Now
                                  : options.soundAfterFirstFrame ? DeviceOpening::AfterFirstFrame
                                                                 : DeviceOpening::AtFirstSound;
    auto* audioSystem = w.AddSystem(std::make_unique<AudioSystem>(audio, opening));
    auto* haptics = w.AddSystem(std::make_unique<Haptics>());
    // One writer is shared by both analytics systems and by the analytics() accessor. An empty
    // folder name is passed when the journal is off or when there is no data folder.
    analytics_ = AnalyticsOutput::Create(options.analyticsJournal ? dataDir_ : std::string());
    w.AddSystem(std::make_unique<PublisherAnalytics>(analytics_));
    w.AddSystem(std::make_unique<EventAnalytics>(analytics_));
    UiSystem* ui = UiSystem::Install(w, assetsDir_ + "/fonts");
    // Every branch adds a RenderSystem, so the code below can use it unchecked. If the window
    // fails to open, headless_ still says false, which is why a host has to test the render
    // system's window as well.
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
        w.AddSystem(window ? std::make_unique<RenderSystem>(std::move(window))
                           : std::make_unique<RenderSystem>());
    }

    // Mesh colliders and fitted boxes read the drawn meshes' geometry, which the render module keeps on
    // the CPU in every run, headless included. Both systems live as long as the World.
    auto* render = w.GetSystem<RenderSystem>();
    auto* physics = w.GetSystem<PhysicsSystem>();
    physics->SetMeshPointsSource(
        [render](const GameObject& o, std::vector<Vec3>& out) { return render->MeshPoints(o, out); });
    physics->SetMeshBoundsSource(
        [render](const GameObject& o, Vec3& lo, Vec3& hi) { return render->MeshBounds(o, lo, hi); });

    // The player's settings change what is heard and felt, never the game.
    ui->SetSaveStore(&store->store());
    ui->settings().SetSoundListener([audioSystem](bool on) { audioSystem->SetEnabled(on); });
    ui->settings().SetHapticsListener([haptics](bool on) { haptics->SetEnabled(on); });
    // The listeners above pass on later changes; these two calls apply the settings as they stand
    // at the start.
    audioSystem->SetEnabled(ui->settings().soundOn());
    haptics->SetEnabled(ui->settings().hapticsOn());

    LoadAssets();
    // Added after LoadAssets, so the data loader is already installed when the watcher joins the
    // World.
    if (options.watchLevels) w.AddSystem(std::make_unique<game::LevelWatcher>());
}

Engine::~Engine() {
    // The World goes first, while the file sink is still registered, so what the systems log as
    // they shut down reaches the file. Left to member order, fileLog_ would be destroyed before
    // world_, as it is declared after it.
    world_.reset();
    if (fileLog_) Log::RemoveSink(fileLog_.get());
}

// Has to run before LoadAssets, which hands the registry to the data loader; ValidateAssets checks
// against the same registry.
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

    audio->clips().LoadFolderOnUse(assetsDir_ + "/sounds");

    // Collects the problems of both the materials and the project settings. They are logged
    // together below and do not stop the start.
    DataErrors errors;
    for (const MaterialDesc& d : LoadMaterialDescs(assetsDir_, errors, DrawableMaterials())) {
        Material m(d.name, Color::White(), ShaderFromName(d.shader));
        for (const auto& [prop, colour] : d.colors) m.SetColor(prop, colour);
        render->materials().Add(m);
    }

    DataSources sources;
    sources.assetsDir = assetsDir_;
    sources.types = types_;
    // Each resolver looks its asset up by name when asked, not now. It holds a plain pointer to a
    // system, so it must not be called after the World is gone.
    sources.assets.Register("material", [render](std::string_view n) -> std::shared_ptr<void> {
        return render->materials().Find(n);
    });
    sources.assets.Register(
        "clip", [audio](std::string_view n) -> std::shared_ptr<void> { return audio->clips().Find(n); });
    sources.assets.Register("font",
                            [ui](std::string_view n) -> std::shared_ptr<void> { return ui->fonts().Get(n); });
    sources.project = LoadProjectSettings(assetsDir_, errors);
    errors.WriteToLog();
    // Must come before the next line, which moves sources, and the project settings with it, into
    // the loader.
    ApplyProjectSettings(w, sources.project);
    InstallDataLoader(w, std::move(sources));
}

// A paused call drops its dt instead of saving it up, so the game does not leap ahead on resume.
bool Engine::Step(double dt) {
    if (paused()) return false;
    world_->Step(dt);
    return true;
}

// Each reason has its own bit, and sound, store and log are touched only when the mask turns from
// zero to non-zero or back. Losing focus and being minimised gives 1 | 2 = 3; focus returning
// leaves 2, still paused; being restored gives 0 and resumes.
void Engine::SetPauseReason(PauseReason reason, bool on) {
    const bool wasPaused = paused();
    pauseReasons_ = on ? (pauseReasons_ | reason) : (pauseReasons_ & ~uint32_t(reason));
    if (paused() == wasPaused) return;
    if (auto* audio = world_->GetSystem<AudioSystem>()) audio->SetPaused(paused());
    if (paused()) {
        // The OS may end a background app without another word: nothing may be left unwritten.
        if (auto* store = world_->GetSystem<StoreSystem>()) store->store().Flush();
        Log::Info("app: paused (in the background or out of focus)");
    } else {
        Log::Info("app: resumed");
    }
}

void Engine::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    SetPauseReason(kFocusLost, true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    SetPauseReason(kFocusLost, false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    SetPauseReason(kMinimised, true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    SetPauseReason(kMinimised, false);
                    break;
                default:
                    break;
            }
            break;
        // Both the "will" and the "did" event set the same bit, so whichever comes second changes
        // nothing.
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetPauseReason(kInBackground, true);
            break;
        case SDL_APP_WILLENTERFOREGROUND:
        case SDL_APP_DIDENTERFOREGROUND:
            SetPauseReason(kInBackground, false);
            break;
        case SDL_APP_TERMINATING:
            // Flushes directly, without going through the pause: an app that is already paused
            // would get no second flush from SetPauseReason.
            if (auto* store = world_->GetSystem<StoreSystem>()) store->store().Flush();
            break;
        default:
            break;
    }
}

int Engine::ValidateAssets(std::vector<std::string>& errors) {
    const DataLoader* loader = world_->GetSystem<DataLoader>();
    ValidateOptions options;
    options.materials = DrawableMaterials();
    options.checkTemplate = ReportCoincidentRenderers;
    // The tether:: prefix is needed, since the member of the same name hides the free function
    // here. Names are resolved through the running loader's own assets, so the check sees what a
    // game would load.
    const int found = tether::ValidateAssets(assetsDir_, types_, loader->sources().assets, errors, options);
    // The result adds the level plan errors to those of scenes and templates, and zero means that
    // both checks found nothing.
    return found + game::ValidateLevelPlans(*world_->GetSystem<DataLoader>(), assetsDir_, errors);
}

}  // namespace tether

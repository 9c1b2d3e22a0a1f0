#pragma once
// The input module's place in the frame: samples touches, pointer and keys at frame phase 1.
//
// Owns the InputState that game code and the UI query, and optionally a script that feeds it
// (`--input`) and a recorder that writes what it took (`--record`). The app feeds SDL events between
// frames (HandleSdlEvent); in a headless run only the script feeds it.
//
// Frame numbers are the World's completed-frame count at BeginFrame: 0 on the run's first frame.
//
// Typical wiring:
//   auto* input = world.AddSystem(std::make_unique<InputSystem>());
//   input->SetWorldToScreen([&](const Vec3& p) { return camera.WorldToScreen(p); });
//   if (!input->LoadScript(path, error)) ...; if (!input->StartRecording(path, error)) ...
//   each frame: for every SDL event: input->HandleSdlEvent(event, mapping); then world.Step(dt).
#include <memory>
#include <string>

#include "platform/core/System.h"
#include "platform/input/InputRecorder.h"
#include "platform/input/InputScript.h"
#include "platform/input/InputState.h"

namespace tether {

class InputSystem : public System {
  public:
    InputState& state() { return state_; }
    const InputState& state() const { return state_; }

    // ---- set-up (before the first frame, or any time) ----
    // Replaces any script being played; its frame numbers count from the run's first frame.
    bool LoadScript(const std::string& path, std::string& error);
    void SetScript(InputScript script);
    const InputScript* script() const { return script_ ? script_.get() : nullptr; }
    // `seed`: the run's random seed, written into the recording.
    bool StartRecording(const std::string& path, std::string& error,
                        std::optional<uint32_t> seed = std::nullopt);
    void StopRecording() { recorder_.Close(); }
    // Used for the script's ground points, at phase 1 (the camera as the previous frame left it).
    void SetWorldToScreen(WorldToScreen worldToScreen) { worldToScreen_ = std::move(worldToScreen); }

    // ---- frame ----
    void BeginFrame(World& world) override;
    // What BeginFrame does, for runs without a World: queue the script's events of `frame`, take the
    // frame's events, record them.
    void Sample(int frame);

    // ---- forwarded to the state ----
    void HandleSdlEvent(const SDL_Event& event, const ScreenMapping& mapping) {
        state_.HandleSdlEvent(event, mapping);
    }
    void QueueEvent(const InputEvent& event) { state_.QueueEvent(event); }
    void SetMultiTouchEnabled(bool enabled) { state_.SetMultiTouchEnabled(enabled); }
    bool multiTouchEnabled() const { return state_.multiTouchEnabled(); }
    void SetTouchFilter(InputState::TouchFilter filter) { state_.SetTouchFilter(std::move(filter)); }
    int frame() const { return state_.frame(); }
    int TouchCount() const { return state_.TouchCount(); }
    const Touch& GetTouch(int i) const { return state_.GetTouch(i); }
    bool PointerWentDown() const { return state_.PointerWentDown(); }
    bool PointerHeld() const { return state_.PointerHeld(); }
    Vec2 PointerPosition() const { return state_.PointerPosition(); }
    bool KeyWentDown(Key key) const { return state_.KeyWentDown(key); }
    std::span<const Touch> UiTouches() const { return state_.UiTouches(); }

  private:
    InputState state_;
    std::unique_ptr<InputScript> script_;
    InputRecorder recorder_;
    WorldToScreen worldToScreen_;
};

}  // namespace tether

/*
 * Runs one input frame in a fixed order: script events are queued first so that the state takes
 * them in this same frame, and the recorder runs last because it reads what the state has just
 * taken.
 */
#include "platform/input/InputSystem.h"

#include "platform/core/World.h"

namespace tether {

bool InputSystem::LoadScript(const std::string& path, std::string& error) {
    InputScript script;
    if (!InputScript::Load(path, script, error)) return false;
    SetScript(std::move(script));
    return true;
}

void InputSystem::SetScript(InputScript script) {
    script_ = std::make_unique<InputScript>(std::move(script));
}

bool InputSystem::StartRecording(const std::string& path, std::string& error, std::optional<uint32_t> seed) {
    return recorder_.Open(path, error, seed);
}

void InputSystem::BeginFrame(World& world) {
    Sample(static_cast<int>(world.time().frameCount));
}

void InputSystem::Sample(int frame) {
    if (script_) script_->QueueFrame(frame, state_, worldToScreen_);
    state_.BeginFrame(frame);
    recorder_.RecordFrame(state_);
}

}  // namespace tether

#include "platform/services/Haptics.h"

#include <SDL.h>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tether {
namespace {

struct PulseInfo {
    std::string_view name;
    std::string_view line;
    std::string_view lineOff;
    HapticPattern pattern;
};

// Strengths and lengths chosen to tell the pulses apart by feel: impacts are short and carried by the
// fast motor, success is a firm pulse, failure a longer heavy buzz on the slow motor.
constexpr PulseInfo kPulses[] = {
    {"success", "haptic: success", "haptic: success (off)", {0x4000, 0xA000, 90}},
    {"failure", "haptic: failure", "haptic: failure (off)", {0xC000, 0x6000, 220}},
    {"light impact", "haptic: light impact", "haptic: light impact (off)", {0x0000, 0x5000, 35}},
    {"medium impact", "haptic: medium impact", "haptic: medium impact (off)", {0x5000, 0x8000, 60}},
};

const PulseInfo& InfoOf(HapticPulse pulse) {
    return kPulses[static_cast<size_t>(pulse)];
}

}  // namespace

Haptics::Haptics() {
    pulses_.reserve(kRecordLimit);
}

Haptics::~Haptics() {
    // After SDL quit its controller subsystem, it has already closed every controller itself.
    if (controller_ && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) SDL_GameControllerClose(controller_);
}

std::string_view Haptics::PulseName(HapticPulse pulse) {
    return InfoOf(pulse).name;
}

HapticPattern Haptics::PatternOf(HapticPulse pulse) {
    return InfoOf(pulse).pattern;
}

void Haptics::Play(HapticPulse pulse) {
    const PulseInfo& info = InfoOf(pulse);
    Log::Info(enabled_ ? info.line : info.lineOff);
    if (pulses_.size() >= kRecordLimit) pulses_.erase(pulses_.begin(), pulses_.begin() + kRecordLimit / 2);
    pulses_.push_back({pulse, enabled_});
    if (!enabled_) return;
    Rumble(pulse);
    if (vibrator_) vibrator_(pulse);
}

void Haptics::EndFrame(World& world) {
    if (controllersFrame_ == kNoControllers || world.time().frameCount < controllersFrame_) return;
    controllersFrame_ = kNoControllers;
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void Haptics::Rumble(HapticPulse pulse) {
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) {
        controller_ = nullptr;  // closed by SDL when the subsystem went down
        return;
    }
    if (controller_ && !SDL_GameControllerGetAttached(controller_)) {
        SDL_GameControllerClose(controller_);
        controller_ = nullptr;
    }
    if (!controller_) {
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count && !controller_; ++i)
            if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
        if (!controller_) return;
    }
    const HapticPattern p = PatternOf(pulse);
    if (SDL_GameControllerRumble(controller_, p.lowFrequency, p.highFrequency, p.durationMs) == 0)
        ++rumblesSent_;
}

}  // namespace tether

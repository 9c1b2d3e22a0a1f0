#pragma once
// Haptics: the four pulses the game asks for (success, failure, light impact, medium impact).
//
// Contract:
// - Main thread; fire-and-forget. A pulse never fails and never blocks the frame.
// - Every pulse is logged as one line ("haptic: success") and recorded in pulses(), whether or not the
//   player has switched haptics off. Switched off (SetEnabled(false)), a pulse is recorded with
//   felt = false and logged as "haptic: success (off)", and nothing is sent to a device: the setting
//   changes what the player feels, never what the game did, so logic tests read the same pulses either
//   way and can still tell whether one was felt.
// - A felt pulse is sent as a rumble (PatternOf) to the first attached game controller, only while
//   SDL's game controller subsystem is initialised (a headless run never initialises it). The
//   controller is opened on the first pulse that finds one, and dropped when it is detached.
// - The class needs no World; it is also a System so that game code finds it with
//   world.GetSystem<Haptics>(). Its only per-frame work: starting the controller subsystem once, late
//   (StartControllersAfter), so that opening a window does not wait for it.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/core/System.h"

struct _SDL_GameController;

namespace tether {

enum class HapticPulse : uint8_t { Success, Failure, LightImpact, MediumImpact };

// A controller rumble: motor strengths 0..65535 and how long it lasts.
struct HapticPattern {
    uint16_t lowFrequency = 0;
    uint16_t highFrequency = 0;
    uint32_t durationMs = 0;
};

struct HapticRecord {
    HapticPulse pulse = HapticPulse::Success;
    bool felt = true;  // false when haptics were switched off
    friend bool operator==(const HapticRecord&, const HapticRecord&) = default;
};

class Haptics : public System {
  public:
    // The oldest half of pulses() is dropped when it reaches this many, so a long session stays bounded.
    static constexpr size_t kRecordLimit = 4096;

    Haptics();
    ~Haptics() override;
    Haptics(const Haptics&) = delete;
    Haptics& operator=(const Haptics&) = delete;

    void Success() { Play(HapticPulse::Success); }
    void Failure() { Play(HapticPulse::Failure); }
    void LightImpact() { Play(HapticPulse::LightImpact); }
    void MediumImpact() { Play(HapticPulse::MediumImpact); }
    void Play(HapticPulse pulse);

    // The player's setting; on by default.
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }

    // Pulses in the order they were asked for (see kRecordLimit).
    const std::vector<HapticRecord>& pulses() const { return pulses_; }
    void ClearRecord() { pulses_.clear(); }
    // Rumbles actually handed to a controller since construction.
    int rumblesSent() const { return rumblesSent_; }
    // A device of the host's own that felt pulses also go to (a phone's vibration motor, which a
    // browser reaches through its page); called only for pulses the player has not switched off.
    void SetVibrator(std::function<void(HapticPulse)> vibrator) { vibrator_ = std::move(vibrator); }

    // Window runs: starts SDL's game controller subsystem at the end of frame `frame` (its device scan
    // and D-Bus probe would otherwise delay the first frame). Pulses before then are not felt.
    void StartControllersAfter(uint64_t frame) { controllersFrame_ = frame; }
    void EndFrame(World& world) override;

    static std::string_view PulseName(HapticPulse pulse);
    static HapticPattern PatternOf(HapticPulse pulse);

  private:
    void Rumble(HapticPulse pulse);

    std::vector<HapticRecord> pulses_;
    _SDL_GameController* controller_ = nullptr;
    int rumblesSent_ = 0;
    std::function<void(HapticPulse)> vibrator_;
    bool enabled_ = true;
    static constexpr uint64_t kNoControllers = UINT64_MAX;
    uint64_t controllersFrame_ = kNoControllers;
};

}  // namespace tether

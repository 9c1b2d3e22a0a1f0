#pragma once
// The player's settings that the game screen's toggles change: sound on or off, haptics on or off.
//
// Both are saved in the save store ("SOUND_ON", "HAPTICS_ON": 1 on, 0 off; absent means on) and last
// across scene loads and runs. They change what the player hears and feels, never the game's logic:
// the app wires each to its service with a listener (the audio system's master volume, the haptics
// service's switch). Owned by the UiSystem; main thread only.
#include <functional>

namespace tether {

class SaveStore;

class UiSettings {
  public:
    static constexpr const char* kSoundKey = "SOUND_ON";
    static constexpr const char* kHapticsKey = "HAPTICS_ON";
    using Listener = std::function<void(bool on)>;

    // Reads both settings from `store` (null: both on, kept in memory) and tells the listeners.
    // The store must outlive this object or be detached first (AttachStore(nullptr)).
    void AttachStore(SaveStore* store);

    bool soundOn() const { return soundOn_; }
    bool hapticsOn() const { return hapticsOn_; }
    // Saves the value and tells the listener when it changed.
    void SetSoundOn(bool on);
    void SetHapticsOn(bool on);

    // Called at once with the current value, then on every change. An empty function removes it.
    void SetSoundListener(Listener listener);
    void SetHapticsListener(Listener listener);

  private:
    void Save(const char* key, bool on);
    SaveStore* store_ = nullptr;
    bool soundOn_ = true;
    bool hapticsOn_ = true;
    Listener sound_;
    Listener haptics_;
};

}  // namespace tether

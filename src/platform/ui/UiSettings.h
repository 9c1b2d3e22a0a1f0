#pragma once
// The player's settings that the game screen's toggles change: sound on or off, haptics on or off,
// colour symbols shown or hidden.
//
// All are saved in the save store ("SOUND_ON", "HAPTICS_ON", "SYMBOLS_ON": 1 on, 0 off; absent means
// on) and last across scene loads and runs. They change what the player hears, feels and sees, never
// the game's logic: the app wires sound and haptics to their services with a listener (the audio
// system's master volume, the haptics service's switch); the many scene objects that draw a symbol
// each subscribe to onSymbolsChanged. Owned by the UiSystem; main thread only.
#include <functional>

#include "platform/core/Event.h"

namespace tether {

class SaveStore;

class UiSettings {
  public:
    static constexpr const char* kSoundKey = "SOUND_ON";
    static constexpr const char* kHapticsKey = "HAPTICS_ON";
    static constexpr const char* kSymbolsKey = "SYMBOLS_ON";
    using Listener = std::function<void(bool on)>;

    // Reads the settings from `store` (null: all on, kept in memory) and tells the listeners and the
    // symbols' subscribers.
    // The store must outlive this object or be detached first (AttachStore(nullptr)).
    void AttachStore(SaveStore* store);

    bool soundOn() const { return soundOn_; }
    bool hapticsOn() const { return hapticsOn_; }
    bool symbolsOn() const { return symbolsOn_; }
    // Saves the value and tells the listener when it changed.
    void SetSoundOn(bool on);
    void SetHapticsOn(bool on);
    // Saves the value and raises onSymbolsChanged when it changed.
    void SetSymbolsOn(bool on);

    // Raised with the new value whenever symbolsOn changes (a toggle, a store attached).
    StaticEvent<bool> onSymbolsChanged;

    // Called at once with the current value, then on every change. An empty function removes it.
    void SetSoundListener(Listener listener);
    void SetHapticsListener(Listener listener);

  private:
    void Save(const char* key, bool on);
    SaveStore* store_ = nullptr;
    bool soundOn_ = true;
    bool hapticsOn_ = true;
    bool symbolsOn_ = true;
    Listener sound_;
    Listener haptics_;
};

}  // namespace tether

/*
 * Keeps three on/off settings in memory and writes each change through to the save store, if one
 * is attached. Setters skip an unchanged value, and a change is stored before its listener or
 * subscribers hear of it.
 */
#include "platform/ui/UiSettings.h"

#include "platform/store/SaveStore.h"

namespace tether {

void UiSettings::AttachStore(SaveStore* store) {
    store_ = store;
    // Detaching with null keeps the current values and tells nobody; later changes stay in memory.
    if (!store_) return;
    soundOn_ = store_->GetInt(kSoundKey, 1) != 0;
    hapticsOn_ = store_->GetInt(kHapticsKey, 1) != 0;
    const bool symbols = store_->GetInt(kSymbolsKey, 1) != 0;
    if (sound_) sound_(soundOn_);
    if (haptics_) haptics_(hapticsOn_);
    if (symbols != symbolsOn_) {
        // Updated before raising, so a subscriber that asks symbolsOn() sees the new value.
        symbolsOn_ = symbols;
        onSymbolsChanged.Raise(symbols);
    }
}

void UiSettings::Save(const char* key, bool on) {
    if (store_) store_->SetInt(key, on ? 1 : 0);
}

void UiSettings::SetSoundOn(bool on) {
    if (on == soundOn_) return;
    soundOn_ = on;
    Save(kSoundKey, on);
    if (sound_) sound_(on);
}

void UiSettings::SetHapticsOn(bool on) {
    if (on == hapticsOn_) return;
    hapticsOn_ = on;
    Save(kHapticsKey, on);
    if (haptics_) haptics_(on);
}

void UiSettings::SetSymbolsOn(bool on) {
    if (on == symbolsOn_) return;
    symbolsOn_ = on;
    Save(kSymbolsKey, on);
    onSymbolsChanged.Raise(on);
}

void UiSettings::SetSoundListener(Listener listener) {
    sound_ = std::move(listener);
    if (sound_) sound_(soundOn_);
}

void UiSettings::SetHapticsListener(Listener listener) {
    haptics_ = std::move(listener);
    if (haptics_) haptics_(hapticsOn_);
}

}  // namespace tether

/*
 * Owns the audio device and shares its voices out among sources, tagging each with the handle of
 * its owner. Main voices belong to one source until released; one-shot voices form a capped pool
 * that is reused. The device may be opened late, by the first call that needs it or at the end of
 * the first frame, so volume and pause are remembered here and applied on opening. EndFrame does
 * the upkeep: late loading, the silent clock, voices whose owner has gone, and resting.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tether {

// A null device is replaced by a Silent one, so sources can make their calls without a sound card.
AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {
    if (!device_) {
        AudioDeviceSettings silent;
        silent.output = AudioOutput::Silent;
        device_ = AudioDevice::Open(silent);
    }
    ApplyMasterGain();
}

AudioSystem::AudioSystem(const AudioDeviceSettings& settings, DeviceOpening opening)
    : deferredSettings_(settings), opening_(opening) {
    if (opening == DeviceOpening::Now) {
        device_ = AudioDevice::Open(settings);
        ApplyMasterGain();
    }
}

// Opens a deferred device on first use. Pause and gain set before then reached no device, so both
// are applied here before the caller gets it.
AudioDevice& AudioSystem::device() {
    if (!device_) {
        device_ = AudioDevice::Open(deferredSettings_);
        device_->SetPaused(paused_);
        ApplyMasterGain();
    }
    return *device_;
}

void AudioSystem::SetPaused(bool paused) {
    paused_ = paused;
    if (device_) device_->SetPaused(paused);
}

AudioSystem::~AudioSystem() = default;

// Disabling sends a gain of 0 and leaves masterVolume_ alone, so enabling again restores the old
// level; sounds keep advancing meanwhile.
void AudioSystem::SetEnabled(bool enabled) {
    enabled_ = enabled;
    ApplyMasterGain();
}

void AudioSystem::SetMasterVolume(float volume) {
    masterVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
    ApplyMasterGain();
}

void AudioSystem::ApplyMasterGain() {
    if (device_) device_->SetMasterGain(enabled_ ? masterVolume_ : 0.0f);
}

// An empty sourceName matches every source. Records already dropped by Record are not counted.
int AudioSystem::CountPlays(std::string_view clipName, std::string_view sourceName) const {
    return int(std::count_if(recording_.begin(), recording_.end(), [&](const PlayRecord& r) {
        return r.clipName == clipName && (sourceName.empty() || r.sourceName == sourceName);
    }));
}

void AudioSystem::Record(PlayRecord record) {
    // A full list drops its oldest half at once, so the shifting of elements is not paid on each
    // later record.
    if (recording_.size() >= kMaxRecords)
        recording_.erase(recording_.begin(), recording_.begin() + std::ptrdiff_t(kMaxRecords / 2));
    recording_.push_back(std::move(record));
}

VoiceId AudioSystem::AcquireVoice(Handle owner) {
    const VoiceId voice = device().CreateVoice();
    if (voice != kNoVoice) mainVoices_.push_back({voice, owner, 0});
    return voice;
}

// An id that is not listed returns before device_ is touched. A listed one proves the device is
// open, since AcquireVoice opened it.
void AudioSystem::ReleaseVoice(VoiceId voice) {
    auto it = std::find_if(mainVoices_.begin(), mainVoices_.end(),
                           [voice](const OwnedVoice& v) { return v.voice == voice; });
    if (it == mainVoices_.end()) return;
    device_->DestroyVoice(voice);
    mainVoices_.erase(it);
}

// Picks a voice in three steps: an idle one from the pool, then a new one while the pool is below
// its cap, then the one that started first.
void AudioSystem::PlayOneShot(Handle owner, std::shared_ptr<const AudioClip> clip,
                              const VoiceParams& params) {
    if (!clip) return;
    AudioDevice& out = device();
    OwnedVoice* slot = nullptr;
    for (OwnedVoice& v : oneShots_)
        if (!out.IsPlaying(v.voice)) {
            slot = &v;
            break;
        }
    if (!slot && oneShots_.size() < kMaxOneShotVoices) {
        const VoiceId voice = out.CreateVoice();
        if (voice != kNoVoice) slot = &oneShots_.emplace_back(OwnedVoice{voice, {}, 0});
    }
    if (!slot && !oneShots_.empty()) {
        // With start orders 7, 3 and 9, the voice with 3 is cut. This also happens below the cap
        // when the device refuses a new voice.
        slot = &*std::min_element(
            oneShots_.begin(), oneShots_.end(),
            [](const OwnedVoice& a, const OwnedVoice& b) { return a.startOrder < b.startOrder; });
        if (!warnedPoolFull_) {
            warnedPoolFull_ = true;
            Log::Write("audio: every one-shot voice is busy; the oldest one-shot was cut");
        }
    }
    if (!slot) return;
    slot->owner = owner;
    slot->startOrder = nextStartOrder_++;
    VoiceParams once = params;
    // A looping one-shot would not finish, and its voice would not become idle for reuse.
    once.loop = false;
    out.Play(slot->voice, std::move(clip), once);
}

void AudioSystem::StopOneShots(Handle owner) {
    for (OwnedVoice& v : oneShots_)
        if (v.owner == owner) {
            device_->Stop(v.voice);
            // Clearing the owner leaves the voice in the pool, ready for another source.
            v.owner = {};
        }
}

int AudioSystem::PlayingOneShots(Handle owner) const {
    int n = 0;
    // A finished one-shot keeps its owner until the voice is reused, so the owner alone does not
    // show that it still sounds.
    for (const OwnedVoice& v : oneShots_)
        if (v.owner == owner && device_->IsPlaying(v.voice)) ++n;
    return n;
}

void AudioSystem::EndFrame(World& world) {
    clips_.LoadPending();
    if (!device_) {
        // The first frame is on the screen: now the device, with nothing yet playing on it.
        if (opening_ == DeviceOpening::AfterFirstFrame) device();
        return;
    }
    device_->AdvanceSilent(world.time().realDeltaTime);
    // Owners normally hand their voices back when destroyed; this catches any that could not.
    for (size_t i = mainVoices_.size(); i-- > 0;)
        if (!HandleTable::Resolve(mainVoices_[i].owner)) {
            // The loop counts down so that erasing an entry does not shift the ones still to be
            // visited.
            device_->DestroyVoice(mainVoices_[i].voice);
            mainVoices_.erase(mainVoices_.begin() + std::ptrdiff_t(i));
        }
    for (OwnedVoice& v : oneShots_)
        if (!v.owner.IsNull() && !HandleTable::Resolve(v.owner)) {
            device_->Stop(v.voice);
            v.owner = {};
        }
    if (device_->output() == AudioOutput::Device && !paused_) {
        // One playing voice resets the count, so the device rests after an unbroken quiet spell
        // and short gaps between sounds do not stop the mixer. Paused time is not counted.
        quietSeconds_ = device_->AnyPlaying() ? 0.0 : quietSeconds_ + world.time().realDeltaTime;
        device_->SetResting(quietSeconds_ >= kRestAfterSeconds);
    }
}

}  // namespace tether

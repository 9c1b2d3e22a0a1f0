/*
 * Keeps a table of voices beside a mixer and checks each voice id against it before the mixer is
 * asked to do anything with that voice. Settings are held as the caller gave them, and a clamped
 * copy goes to the mixer. Silent output runs a mixer too, moved on by time instead of mixed, so
 * the same calls serve each output. Pausing and resting are two separate requests merged into one
 * running state, and a card that fails to restart turns the device silent with its voices kept.
 */
#include "platform/audio/AudioDevice.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/SoftwareMixer.h"
#include "platform/core/Log.h"
#if defined(__EMSCRIPTEN__)
#include "platform/audio/BrowserMixer.h"
#endif

namespace tether {

namespace {

// std::clamp would let NaN through, so non-finite values are caught first and play at normal
// speed. A pitch of 20 becomes 16, and -1 becomes 0.
float ClampPitch(float pitch) {
    if (!std::isfinite(pitch)) return 1;
    return std::clamp(pitch, 0.0f, AudioDevice::kMaxPitch);
}

// A gain that is not a number turns into silence rather than full volume; 1.5 becomes 1.
float ClampGain(float gain) {
    if (!std::isfinite(gain)) return 0;
    return std::clamp(gain, 0.0f, 1.0f);
}

VoiceParams Clamped(const VoiceParams& p) { return {ClampPitch(p.pitch), ClampGain(p.gain), p.loop}; }

// The sound card of this build; null (and why) when none opens.
std::unique_ptr<VoiceMixer> OpenSoundCard(const std::string& deviceName, std::string* error) {
#if defined(__EMSCRIPTEN__)
    return BrowserMixer::Open(deviceName, error);
#else
    return SoftwareMixer::OnSoundCard(deviceName, error);
#endif
}

}  // namespace

// output_ starts out Silent, so a case that leaves mixer_ null ends as a silent device with a
// SoftwareMixer as its clock.
std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceSettings& settings) {
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    const int rate = std::clamp(settings.loopbackSampleRate, 8000, AudioClip::kMaxSampleRate);
    switch (settings.output) {
        case AudioOutput::Silent:
            Log::Info("audio: headless run, no audio device opened; sound is silent");
            break;
        case AudioOutput::Device: {
            std::string error;
            d->mixer_ = OpenSoundCard(settings.deviceName, &error);
            if (d->mixer_)
                d->output_ = AudioOutput::Device;
            else
                d->FallBackToSilence(error);
            break;
        }
        case AudioOutput::Loopback:
            d->mixer_ = std::make_unique<SoftwareMixer>(rate);
            d->output_ = AudioOutput::Loopback;
            break;
    }
    // Silent: the same mixer keeps the voices' clock, advanced instead of mixed.
    if (!d->mixer_) d->mixer_ = std::make_unique<SoftwareMixer>(rate);
    d->mixer_->SetMasterGain(d->masterGain_);
    return d;
}

// Leaves mixer_ and the voices alone: Open makes the clock mixer afterwards, and a failed restart
// keeps the one it had.
void AudioDevice::FallBackToSilence(const std::string& why) {
    output_ = AudioOutput::Silent;
    Log::Write("audio: " + why + "; sound is silent");
}

AudioDevice::~AudioDevice() {
    mixer_.reset();  // the output stops reading the clips before the voices let them go
}

// A negative id, one past the table and a freed slot all give null. The sign is tested before the
// cast to size_t.
AudioDevice::Voice* AudioDevice::Get(VoiceId voice) {
    if (voice < 0 || size_t(voice) >= voices_.size() || !voices_[size_t(voice)].inUse) return nullptr;
    return &voices_[size_t(voice)];
}

const AudioDevice::Voice* AudioDevice::Get(VoiceId voice) const {
    return const_cast<AudioDevice*>(this)->Get(voice);
}

// The id is chosen first and the table changed after the mixer agrees, so a refusal leaves both
// lists as they were. With three voices and slot 1 free the id is 1; with none free it is 3, the
// index emplace_back then creates.
VoiceId AudioDevice::CreateVoice() {
    const bool reuse = !freeVoices_.empty();
    const VoiceId id = reuse ? freeVoices_.back() : VoiceId(voices_.size());
    if (!mixer_->AddVoice(id)) {
        Log::Write("audio: the output gave no more voices; a sound will not be heard");
        return kNoVoice;
    }
    if (reuse)
        freeVoices_.pop_back();
    else
        voices_.emplace_back();
    Voice& v = voices_[size_t(id)];
    v = Voice{};
    v.inUse = true;
    return id;
}

// A second call with the same id finds inUse false and returns, so an id cannot enter the free
// list twice.
void AudioDevice::DestroyVoice(VoiceId voice) {
    Voice* v = Get(voice);
    if (!v) return;
    mixer_->RemoveVoice(voice);
    *v = Voice{};  // releases the clip once the mixer has let it go
    freeVoices_.push_back(voice);
}

void AudioDevice::Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
    Voice* v = Get(voice);
    if (!v) return;
    // Without a clip the voice stops but keeps its last clip and parameters.
    if (!clip) {
        Stop(voice);
        return;
    }
    v->params = params;
    // Waking may fail and turn the device silent; the Play below then starts the voice on the same
    // mixer, moved by the silent clock.
    SetResting(false);  // the mixer runs again before the sound starts
    mixer_->Play(voice, clip, Clamped(params));
    v->clip = std::move(clip);  // only now may the previous clip go (the mixer has left it)
}

void AudioDevice::Stop(VoiceId voice) {
    if (Get(voice)) mixer_->Stop(voice);
}

void AudioDevice::SetPitch(VoiceId voice, float pitch) {
    Voice* v = Get(voice);
    if (!v) return;
    // The raw value is stored: after SetPitch(20) the voice holds 20 while the mixer gets 16.
    v->params.pitch = pitch;
    mixer_->SetParams(voice, Clamped(v->params));
}

void AudioDevice::SetGain(VoiceId voice, float gain) {
    Voice* v = Get(voice);
    if (!v) return;
    v->params.gain = gain;
    mixer_->SetParams(voice, Clamped(v->params));
}

void AudioDevice::SetLoop(VoiceId voice, bool loop) {
    Voice* v = Get(voice);
    if (!v) return;
    v->params.loop = loop;
    mixer_->SetParams(voice, Clamped(v->params));
}

bool AudioDevice::IsPlaying(VoiceId voice) const { return Get(voice) && mixer_->IsPlaying(voice); }

double AudioDevice::PlaybackPosition(VoiceId voice) const { return Get(voice) ? mixer_->Position(voice) : 0; }

const AudioClip* AudioDevice::CurrentClip(VoiceId voice) const {
    const Voice* v = Get(voice);
    return v ? v->clip.get() : nullptr;
}

void AudioDevice::SetMasterGain(float gain) {
    masterGain_ = ClampGain(gain);
    mixer_->SetMasterGain(masterGain_);
}

void AudioDevice::Render(std::span<float> out) {
    if (output_ == AudioOutput::Loopback) {
        mixer_->Render(out);
        return;
    }
    std::fill(out.begin(), out.end(), 0.0f);
    // Two floats make one frame: 882 floats at 44100 frames per second advance the clock by 0.01
    // seconds.
    if (output_ == AudioOutput::Silent) AdvanceSilent(double(out.size() / 2) / sampleRate());
}

void AudioDevice::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    ApplyMixerState();
}

// Other outputs force the flag to false, so their voices' clock is not held up by a rest.
void AudioDevice::SetResting(bool resting) {
    if (output_ != AudioOutput::Device) resting = false;
    if (resting == resting_) return;
    resting_ = resting;
    ApplyMixerState();
}

bool AudioDevice::AnyPlaying() const { return mixer_->AnyPlaying(); }

void AudioDevice::ApplyMixerState() {
    if (output_ != AudioOutput::Device) return;
    const bool stop = paused_ || resting_;
    // The mixer hears about a change of the combined state alone. Pausing a resting device calls
    // nothing, and resuming it leaves the mixer stopped until the rest ends too.
    if (stop == mixerStopped_) return;
    mixerStopped_ = stop;
    std::string error;
    if (mixer_->SetRunning(!stop, &error)) return;
    // The card went while the device rested or was paused: the voices carry on, silent.
    mixerStopped_ = resting_ = false;
    // paused_ keeps its value, so a device that turns silent while paused holds its clock still
    // until resumed.
    FallBackToSilence(error);
}

void AudioDevice::AdvanceSilent(double seconds) {
    if (output_ != AudioOutput::Silent || paused_) return;
    mixer_->Advance(seconds);
}

}  // namespace tether

#include "platform/audio/SoftwareMixer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/Log.h"
#include "platform/core/MutedStderr.h"

namespace tether {

namespace {

constexpr float kSampleScale = 1.0f / 32768.0f;
// The sound card's buffer: 512 frames is 11.6 ms at 44.1 kHz, short enough that a tap's sound follows
// the tap, long enough that a busy machine does not starve the card.
constexpr int kCardBufferFrames = 512;
constexpr int kPreferredRate = 44100;  // the clips' own rate: no resampling where the card agrees

// Moves `heard` one frame's step towards `target` along a ramp of kGainRampFrames frames.
inline float Ramp(float heard, float target, float step) {
    if (heard == target) return heard;
    const float next = heard + step;
    return (step > 0 ? next >= target : next <= target) ? target : next;
}

}  // namespace

SoftwareMixer::SoftwareMixer(int sampleRate) : sampleRate_(sampleRate) {}

std::unique_ptr<SoftwareMixer> SoftwareMixer::OnSoundCard(const std::string& deviceName, std::string* error) {
    bool started = false;
    {
        MutedStderr muted(!Log::IsVerbose());  // see OpenCard
        started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    if (!started) {
        if (error) *error = std::string("the sound system could not start (") + SDL_GetError() + ")";
        return nullptr;
    }
    auto mixer = std::make_unique<SoftwareMixer>(kPreferredRate);
    mixer->onCard_ = true;
    mixer->cardName_ = deviceName;
    if (!mixer->OpenCard(error)) return nullptr;  // its destructor lets the sound system go
    return mixer;
}

bool SoftwareMixer::OpenCard(std::string* error) {
    SDL_AudioSpec want{};
    SDL_AudioSpec have{};
    want.freq = kPreferredRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = kCardBufferFrames;
    want.callback = [](void* self, Uint8* stream, int bytes) { FeedCard(self, stream, bytes); };
    want.userdata = this;
    SDL_AudioDeviceID card = 0;
    {
        // The sound system below SDL prints its own lines while it probes for an output (no card, no
        // configuration); a verbose run lets it speak.
        MutedStderr muted(!Log::IsVerbose());
        // The card may run at its own rate (the mix follows it); format and channels SDL converts.
        card = SDL_OpenAudioDevice(cardName_.empty() ? nullptr : cardName_.c_str(), 0, &want, &have,
                                   SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (card == 0) {
        const std::string which = cardName_.empty() ? "the default device" : "\"" + cardName_ + "\"";
        if (error) *error = "no audio device could be opened (" + which + ": " + SDL_GetError() + ")";
        return false;
    }
    // SDL opens a device paused: nothing is pulled before the rate is known. Positions are in the
    // clips' own frames, so a card that comes back at another rate carries on where it stood.
    {
        std::lock_guard lock(mutex_);
        sampleRate_ = have.freq > 0 ? have.freq : kPreferredRate;
    }
    card_ = card;
    SDL_PauseAudioDevice(card, 0);
    return true;
}

SoftwareMixer::~SoftwareMixer() {
    if (!onCard_) return;
    if (card_) SDL_CloseAudioDevice(card_);  // returns once the card's thread has stopped mixing
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoftwareMixer::Voice* SoftwareMixer::Get(VoiceId id) {
    if (id < 0 || size_t(id) >= voices_.size() || !voices_[size_t(id)].inUse) return nullptr;
    return &voices_[size_t(id)];
}

const SoftwareMixer::Voice* SoftwareMixer::Get(VoiceId id) const {
    return const_cast<SoftwareMixer*>(this)->Get(id);
}

bool SoftwareMixer::AddVoice(VoiceId id) {
    if (id < 0) return false;
    std::lock_guard lock(mutex_);
    if (size_t(id) >= voices_.size()) voices_.resize(size_t(id) + 1);
    voices_[size_t(id)] = Voice{};
    voices_[size_t(id)].inUse = true;
    return true;
}

void SoftwareMixer::RemoveVoice(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Get(id)) *v = Voice{};
}

void SoftwareMixer::Play(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    std::lock_guard lock(mutex_);
    Voice* v = Get(id);
    if (!v) return;
    *v = Voice{};
    v->inUse = true;
    v->params = params;
    v->heardGain = params.gain;  // a sound starts at its own level: only changes ramp
    if (!clip || clip->frameCount() == 0) return;
    v->samples = clip->samples().data();
    v->frames = clip->frameCount();
    v->channels = clip->channels();
    v->clipRate = clip->sampleRate();
    v->playing = true;
}

void SoftwareMixer::Stop(VoiceId id) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Get(id)) {
        v->playing = false;
        v->position = 0;
    }
}

void SoftwareMixer::SetParams(VoiceId id, const VoiceParams& params) {
    std::lock_guard lock(mutex_);
    if (Voice* v = Get(id)) v->params = params;
}

bool SoftwareMixer::IsPlaying(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Get(id);
    return v && v->playing;
}

double SoftwareMixer::Position(VoiceId id) const {
    std::lock_guard lock(mutex_);
    const Voice* v = Get(id);
    return v && v->playing ? v->position / v->clipRate : 0;
}

bool SoftwareMixer::AnyPlaying() const {
    std::lock_guard lock(mutex_);
    return AnyPlayingLocked();
}

bool SoftwareMixer::AnyPlayingLocked() const {
    return std::any_of(voices_.begin(), voices_.end(), [](const Voice& v) { return v.inUse && v.playing; });
}

void SoftwareMixer::SetMasterGain(float gain) {
    std::lock_guard lock(mutex_);
    masterGain_ = gain;
    // Nothing sounding, nothing can click: the next sound starts at the new level, not on a ramp to it.
    if (!AnyPlayingLocked()) heardMasterGain_ = gain;
}

bool SoftwareMixer::SetRunning(bool running, std::string* error) {
    if (!onCard_) return true;
    if (!running) {
        // Closed, not paused: a paused card's thread still wakes every buffer to play silence. With no
        // pull, every voice stands where it is.
        if (card_) SDL_CloseAudioDevice(card_);
        card_ = 0;
        return true;
    }
    if (card_ || OpenCard(error)) return true;
    onCard_ = false;  // from now on a mix in memory, moved on as a silent clock
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
}

void SoftwareMixer::Render(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    if (onCard_) return;  // the card's thread pulls this mix
    std::lock_guard lock(mutex_);
    MixInto(out.data(), out.size() / 2);
}

void SoftwareMixer::Advance(double seconds) {
    if (!(seconds > 0)) return;
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        if (!v.inUse || !v.playing) continue;
        v.position += seconds * v.clipRate * v.params.pitch;
        if (v.position >= double(v.frames)) v.position = PastTheEnd(v, v.position);
    }
}

void SoftwareMixer::MixVoice(Voice& v, double outRate, float* out, size_t frames) {
    const double step = v.clipRate / outRate * v.params.pitch;
    const double end = double(v.frames);
    const int16_t* s = v.samples;
    const size_t last = v.frames - 1;
    const bool stereo = v.channels == 2;
    const float target = v.params.gain;
    const float gainStep = (target - v.heardGain) / float(kGainRampFrames);
    float gain = v.heardGain;
    double position = v.position;
    for (size_t i = 0; i < frames; ++i) {
        gain = Ramp(gain, target, gainStep);
        const size_t i0 = size_t(position);
        // The frame after the last is the first again in a loop; a sound that ends holds its last.
        const size_t i1 = i0 < last ? i0 + 1 : (v.params.loop ? 0 : last);
        const float t = float(position - double(i0));
        float left, right;
        if (stereo) {
            left = float(s[2 * i0]) + t * float(s[2 * i1] - s[2 * i0]);
            right = float(s[2 * i0 + 1]) + t * float(s[2 * i1 + 1] - s[2 * i0 + 1]);
        } else {
            left = right = float(s[i0]) + t * float(s[i1] - s[i0]);
        }
        out[2 * i] += gain * kSampleScale * left;
        out[2 * i + 1] += gain * kSampleScale * right;
        position += step;
        if (position >= end) {
            position = PastTheEnd(v, position);
            if (!v.playing) break;
        }
    }
    v.position = position;
    v.heardGain = gain;
}

double SoftwareMixer::PastTheEnd(Voice& v, double position) {
    if (v.params.loop) return std::fmod(position, double(v.frames));
    v.playing = false;
    return 0;
}

void SoftwareMixer::MixInto(float* out, size_t frames) {
    for (Voice& v : voices_)
        if (v.inUse && v.playing) MixVoice(v, double(sampleRate_), out, frames);
    const float target = masterGain_;
    const float step = (target - heardMasterGain_) / float(kGainRampFrames);
    float gain = heardMasterGain_;
    for (size_t i = 0; i < frames; ++i) {
        gain = Ramp(gain, target, step);
        out[2 * i] *= gain;
        out[2 * i + 1] *= gain;
    }
    heardMasterGain_ = gain;
}

void SoftwareMixer::FeedCard(void* self, uint8_t* stream, int bytes) {
    auto* mixer = static_cast<SoftwareMixer*>(self);
    float* out = reinterpret_cast<float*>(stream);
    const size_t frames = size_t(bytes) / (2 * sizeof(float));
    std::fill(out, out + 2 * frames, 0.0f);
    {
        std::lock_guard lock(mixer->mutex_);
        mixer->MixInto(out, frames);
    }
    // Sounds that happen together may add up past full scale: clip rather than wrap.
    for (size_t i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace tether

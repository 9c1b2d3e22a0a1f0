#include "platform/audio/AudioDevice.h"

#include <AL/alext.h>
#if !defined(__EMSCRIPTEN__)
#include <AL/efx.h>
#endif

#include <fcntl.h>
#include <unistd.h>
#include <algorithm>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/audio/OpenAlLibrary.h"
#include "platform/core/Log.h"
#include "platform/core/MutedStderr.h"

namespace tether {

struct AudioDevice::AlState {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;  // loopback only
};

namespace {

// The context OpenAL calls go to. alcMakeContextCurrent is process-wide; several devices may live at
// once (tests), so every entry point that talks to OpenAL makes its own context current first.
ALCcontext* gCurrentContext = nullptr;

float ClampPitch(float pitch) {
    if (!std::isfinite(pitch)) return 1;
    return std::clamp(pitch, 0.0f, AudioDevice::kMaxPitch);
}

float ClampGain(float gain) {
    if (!std::isfinite(gain)) return 0;
    return std::clamp(gain, 0.0f, 1.0f);
}

void SetUpSource(const OpenAl& al, ALuint source) {
    // Sounds are not placed in space: every voice sits on the listener, unattenuated.
    al.alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    al.alSource3f(source, AL_POSITION, 0, 0, 0);
    al.alSourcef(source, AL_ROLLOFF_FACTOR, 0);
}

// The audio library prints its own errors to stderr (without a sound card, several lines ahead of our
// one fallback line). It reads its log level once, at its first call, so this runs before any AL
// call; a level the user set, or a verbose run, lets it speak.
bool QuietAudioLibrary() {
    static bool quiet = false, done = false;
    if (done) return quiet;
    done = true;
    quiet = !Log::IsVerbose() && std::getenv("ALSOFT_LOGLEVEL") == nullptr;
    if (quiet) setenv("ALSOFT_LOGLEVEL", "0", /*overwrite=*/0);
    return quiet;
}

}  // namespace

std::unique_ptr<AudioDevice> AudioDevice::Open(const AudioDeviceSettings& settings) {
    const bool quiet = QuietAudioLibrary();
    std::unique_ptr<AudioDevice> d(new AudioDevice());
    d->sampleRate_ = std::clamp(settings.loopbackSampleRate, 8000, AudioClip::kMaxSampleRate);
    if (settings.output != AudioOutput::Silent) {
        std::string error;
        d->api_ = LoadOpenAl(settings.library, &error);
        if (!d->api_) {
            d->FallBackToSilence(error);
            return d;
        }
    }
    switch (settings.output) {
        case AudioOutput::Silent:
            Log::Info("audio: headless run, no audio device opened; sound is silent");
            break;
        case AudioOutput::Device: {
            bool opened = false;
            {
                // The sound system below the library prints its own lines while a device is probed
                // (no card, no configuration), whatever the library's level.
                MutedStderr muted(quiet);
                opened = d->OpenDevice(settings);
            }
            if (!opened) {
                const std::string which =
                    settings.deviceName.empty() ? "the default device" : "\"" + settings.deviceName + "\"";
                d->FallBackToSilence("no audio device could be opened (" + which + ")");
            }
            break;
        }
        case AudioOutput::Loopback:
            if (!d->OpenLoopback(settings)) d->FallBackToSilence("loopback rendering is not available");
            break;
    }
    return d;
}

bool AudioDevice::OpenDevice(const AudioDeviceSettings& settings) {
    ALCdevice* device =
        Al().alcOpenDevice(settings.deviceName.empty() ? nullptr : settings.deviceName.c_str());
    if (!device) return false;
#if defined(ALC_MAX_AUXILIARY_SENDS) && !defined(__EMSCRIPTEN__)
    // Nothing here sends a voice to an effect: without effect sends every voice the library sets
    // aside (it makes 256 with the context) is smaller, some 0.7 MiB in all.
    const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};
#else
    const ALCint* attributes = nullptr;
#endif
    ALCcontext* context = Al().alcCreateContext(device, attributes);
    if (!context) {
        Al().alcCloseDevice(device);
        return false;
    }
    al_ = std::make_unique<AlState>();
    al_->device = device;
    al_->context = context;
    ALCint frequency = 0;
    Al().alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    if (frequency > 0) sampleRate_ = frequency;
    output_ = AudioOutput::Device;
    MakeCurrent();
    Al().alListenerf(AL_GAIN, masterGain_);
    return true;
}

bool AudioDevice::OpenLoopback(const AudioDeviceSettings&) {
    if (!Al().alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        Al().alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        Al().alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
    auto renderSamples =
        reinterpret_cast<LPALCRENDERSAMPLESSOFT>(Al().alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !formatSupported || !renderSamples) return false;

    ALCdevice* device = openLoopback(nullptr);
    if (!device) return false;
    if (!formatSupported(device, sampleRate_, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        Al().alcCloseDevice(device);
        return false;
    }
    // Plain stereo panning and no limiter: what is rendered is the plain sum of the voices.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 sampleRate_,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 ALC_OUTPUT_LIMITER_SOFT,
                                 ALC_FALSE,
                                 0};
    ALCcontext* context = Al().alcCreateContext(device, attributes);
    if (!context) {
        Al().alcCloseDevice(device);
        return false;
    }
    al_ = std::make_unique<AlState>();
    al_->device = device;
    al_->context = context;
    al_->renderSamples = renderSamples;
    output_ = AudioOutput::Loopback;
    MakeCurrent();
    Al().alListenerf(AL_GAIN, masterGain_);
    return true;
}

void AudioDevice::FallBackToSilence(const std::string& why) {
    output_ = AudioOutput::Silent;
    Log::Write("audio: " + why + "; sound is silent");
}

AudioDevice::~AudioDevice() {
    if (!al_) return;
    MakeCurrent();
    for (Voice& v : voices_)
        if (v.source) Al().alDeleteSources(1, &v.source);
    for (auto& [clip, buffer] : buffers_) Al().alDeleteBuffers(1, &buffer.name);
    buffers_.clear();
    Al().alcMakeContextCurrent(nullptr);
    gCurrentContext = nullptr;
    Al().alcDestroyContext(al_->context);
    Al().alcCloseDevice(al_->device);
}

void AudioDevice::MakeCurrent() const {
    if (al_ && gCurrentContext != al_->context) {
        Al().alcMakeContextCurrent(al_->context);
        gCurrentContext = al_->context;
    }
}

void AudioDevice::CheckError(const char* what) const {
    const ALenum error = Al().alGetError();
    if (error == AL_NO_ERROR) return;
    char line[96];
    std::snprintf(line, sizeof line, "audio: OpenAL error 0x%04x in %s", unsigned(error), what);
    Log::Write(line);
}

AudioDevice::Voice* AudioDevice::Get(VoiceId voice) {
    if (voice < 0 || size_t(voice) >= voices_.size() || !voices_[size_t(voice)].inUse) return nullptr;
    return &voices_[size_t(voice)];
}

const AudioDevice::Voice* AudioDevice::Get(VoiceId voice) const {
    return const_cast<AudioDevice*>(this)->Get(voice);
}

VoiceId AudioDevice::CreateVoice() {
    ALuint source = 0;
    if (al_) {
        MakeCurrent();
        Al().alGetError();
        Al().alGenSources(1, &source);
        if (Al().alGetError() != AL_NO_ERROR || source == 0) {
            Log::Write("audio: OpenAL gave no more sources; a sound will not be heard");
            return kNoVoice;
        }
        SetUpSource(Al(), source);
    }
    VoiceId id;
    if (!freeVoices_.empty()) {
        id = freeVoices_.back();
        freeVoices_.pop_back();
    } else {
        id = VoiceId(voices_.size());
        voices_.emplace_back();
    }
    Voice& v = voices_[size_t(id)];
    v = Voice{};
    v.inUse = true;
    v.source = source;
    return id;
}

void AudioDevice::DestroyVoice(VoiceId voice) {
    Voice* v = Get(voice);
    if (!v) return;
    if (v->source) {
        MakeCurrent();
        Al().alSourceStop(v->source);
        Al().alDeleteSources(1, &v->source);
    }
    *v = Voice{};  // releases the clip after its source is gone
    freeVoices_.push_back(voice);
}

void AudioDevice::CollectBuffers() {
    // A buffer is attached to a source only while that voice holds the clip, so the buffer of a clip
    // nobody holds any more is attached nowhere and can go.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            Al().alDeleteBuffers(1, &it->second.name);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t AudioDevice::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    if (it != buffers_.end() && it->second.clip.lock() == clip) return it->second.name;
    CollectBuffers();
    ALuint name = 0;
    Al().alGenBuffers(1, &name);
    const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const auto samples = clip->samples();
    Al().alBufferData(name, format, samples.data(), ALsizei(samples.size_bytes()), clip->sampleRate());
    CheckError("uploading a clip");
    buffers_[clip.get()] = Buffer{clip, name};
    return name;
}

void AudioDevice::ApplyParams(const Voice& v) {
    Al().alSourcef(v.source, AL_PITCH, ClampPitch(v.params.pitch));
    Al().alSourcef(v.source, AL_GAIN, ClampGain(v.params.gain));
    Al().alSourcei(v.source, AL_LOOPING, v.params.loop ? AL_TRUE : AL_FALSE);
}

void AudioDevice::Play(VoiceId voice, std::shared_ptr<const AudioClip> clip, const VoiceParams& params) {
    Voice* v = Get(voice);
    if (!v) return;
    if (!clip) {
        Stop(voice);
        return;
    }
    v->params = params;
    if (v->source) {
        SetResting(false);  // the mixer runs again before the sound starts
        MakeCurrent();
        Al().alSourceStop(v->source);
        Al().alSourcei(v->source, AL_BUFFER, ALint(BufferFor(clip)));
        ApplyParams(*v);
        Al().alSourcePlay(v->source);
        CheckError("playing a voice");
    }
    v->clip = std::move(clip);  // only now may the previous clip go (its buffer is detached)
    v->playing = true;
    v->position = 0;
}

void AudioDevice::Stop(VoiceId voice) {
    Voice* v = Get(voice);
    if (!v) return;
    if (v->source) {
        MakeCurrent();
        Al().alSourceStop(v->source);
    }
    v->playing = false;
    v->position = 0;
}

void AudioDevice::SetPitch(VoiceId voice, float pitch) {
    Voice* v = Get(voice);
    if (!v) return;
    v->params.pitch = pitch;
    if (v->source) {
        MakeCurrent();
        Al().alSourcef(v->source, AL_PITCH, ClampPitch(pitch));
    }
}

void AudioDevice::SetGain(VoiceId voice, float gain) {
    Voice* v = Get(voice);
    if (!v) return;
    v->params.gain = gain;
    if (v->source) {
        MakeCurrent();
        Al().alSourcef(v->source, AL_GAIN, ClampGain(gain));
    }
}

void AudioDevice::SetLoop(VoiceId voice, bool loop) {
    Voice* v = Get(voice);
    if (!v) return;
    v->params.loop = loop;
    if (v->source) {
        MakeCurrent();
        Al().alSourcei(v->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    }
}

bool AudioDevice::IsPlaying(VoiceId voice) const {
    const Voice* v = Get(voice);
    if (!v) return false;
    if (!v->source) return v->playing;
    MakeCurrent();
    ALint state = AL_STOPPED;
    Al().alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

double AudioDevice::PlaybackPosition(VoiceId voice) const {
    const Voice* v = Get(voice);
    if (!v) return 0;
    if (!v->source) return v->playing ? v->position : 0;
    MakeCurrent();
    ALint state = AL_STOPPED;
    Al().alGetSourcei(v->source, AL_SOURCE_STATE, &state);
    if (state != AL_PLAYING && state != AL_PAUSED) return 0;
    ALint frame = 0;
    Al().alGetSourcei(v->source, AL_SAMPLE_OFFSET, &frame);
    return v->clip ? double(frame) / v->clip->sampleRate() : 0;
}

const AudioClip* AudioDevice::CurrentClip(VoiceId voice) const {
    const Voice* v = Get(voice);
    return v ? v->clip.get() : nullptr;
}

void AudioDevice::SetMasterGain(float gain) {
    masterGain_ = ClampGain(gain);
    if (al_) {
        MakeCurrent();
        Al().alListenerf(AL_GAIN, masterGain_);
    }
}

void AudioDevice::Render(std::span<float> out) {
    const size_t frames = out.size() / 2;
    if (output_ == AudioOutput::Loopback && frames > 0) {
        MakeCurrent();
        al_->renderSamples(al_->device, out.data(), ALCsizei(frames));
        if (out.size() % 2) out.back() = 0;
        return;
    }
    std::fill(out.begin(), out.end(), 0.0f);
    if (output_ == AudioOutput::Silent) AdvanceSilent(double(frames) / sampleRate_);
}

void AudioDevice::SetPaused(bool paused) {
    if (paused == paused_) return;
    paused_ = paused;
    ApplyMixerState();
}

void AudioDevice::SetResting(bool resting) {
    if (output_ != AudioOutput::Device) resting = false;
    if (resting == resting_) return;
    resting_ = resting;
    ApplyMixerState();
}

bool AudioDevice::AnyPlaying() const {
    for (size_t i = 0; i < voices_.size(); ++i) {
        if (!voices_[i].inUse) continue;
        if (!voices_[i].source) {
            if (voices_[i].playing) return true;
            continue;
        }
        MakeCurrent();
        ALint state = AL_STOPPED;
        Al().alGetSourcei(voices_[i].source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING || state == AL_PAUSED) return true;
    }
    return false;
}

void AudioDevice::ApplyMixerState() {
    if (output_ != AudioOutput::Device || !al_) return;
    const bool stop = paused_ || resting_;
    if (stop == mixerStopped_) return;
    mixerStopped_ = stop;
    const bool paused = stop;
    // The device's own pause stops its mixer and its thread; without that extension every playing
    // voice is paused and later resumed one by one.
    const char* name = paused ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT";
    if (Al().alcIsExtensionPresent(al_->device, "ALC_SOFT_pause_device")) {
        if (auto fn = reinterpret_cast<void(ALC_APIENTRY*)(ALCdevice*)>(
                Al().alcGetProcAddress(al_->device, name))) {
            fn(al_->device);
            return;
        }
    }
    MakeCurrent();
    for (Voice& v : voices_) {
        if (!v.inUse || !v.source) continue;
        ALint state = 0;
        Al().alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) Al().alSourcePause(v.source);
        if (!paused && state == AL_PAUSED) Al().alSourcePlay(v.source);
    }
    CheckError(name);
}

void AudioDevice::AdvanceSilent(double seconds) {
    if (output_ != AudioOutput::Silent || paused_ || !(seconds > 0)) return;
    for (Voice& v : voices_) {
        if (!v.inUse || !v.playing || !v.clip) continue;
        const double duration = v.clip->duration();
        v.position += seconds * ClampPitch(v.params.pitch);
        if (v.position < duration) continue;
        if (v.params.loop && duration > 0) {
            v.position = std::fmod(v.position, duration);
        } else {
            v.playing = false;
            v.position = 0;
        }
    }
}

}  // namespace tether

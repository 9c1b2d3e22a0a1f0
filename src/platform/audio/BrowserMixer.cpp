/*
 * Plays each voice on an OpenAL source of its own and leaves the mixing to OpenAL. Open must
 * succeed before a mixer exists, so the other methods can count on a current context. A voice id
 * indexes both sources_ and clipRates_, and methods given an id without a source do nothing or
 * report silence. Play stops the source, attaches the clip's cached buffer, applies the parameters
 * and starts it; the state queries then ask OpenAL rather than keep a copy.
 */
#include "platform/audio/BrowserMixer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cstdio>

#include "platform/core/Log.h"

namespace tether {

struct BrowserMixer::Device {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

namespace {

// Reading the error also clears it, so a logged error is not reported again by the next check.
void CheckError(const char* what) {
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR) return;
    char line[96];
    std::snprintf(line, sizeof line, "audio: OpenAL error 0x%04x in %s", unsigned(error), what);
    Log::Write(line);
}

}  // namespace

std::unique_ptr<BrowserMixer> BrowserMixer::Open(const std::string& deviceName, std::string* error) {
    ALCdevice* device = alcOpenDevice(deviceName.empty() ? nullptr : deviceName.c_str());
    // A missing device leaves the context null too, so one branch handles both failures and closes
    // the device only if it did open.
    ALCcontext* context = device ? alcCreateContext(device, nullptr) : nullptr;
    if (!context) {
        if (device) alcCloseDevice(device);
        const std::string which = deviceName.empty() ? "the default device" : "\"" + deviceName + "\"";
        if (error) *error = "no audio device could be opened (" + which + ")";
        return nullptr;
    }
    std::unique_ptr<BrowserMixer> mixer(new BrowserMixer());
    mixer->device_ = new Device{device, context};
    alcMakeContextCurrent(context);
    ALCint frequency = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &frequency);
    // If the query yields nothing, the rate keeps its default of 44100.
    if (frequency > 0) mixer->sampleRate_ = frequency;
    return mixer;
}

BrowserMixer::~BrowserMixer() {
    // Sources go before buffers, since OpenAL refuses to delete a buffer still attached to a
    // source; the context goes last because both deletions need it current.
    for (uint32_t source : sources_)
        if (source) alDeleteSources(1, &source);
    for (auto& [clip, buffer] : buffers_) alDeleteBuffers(1, &buffer.name);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(device_->context);
    alcCloseDevice(device_->device);
    delete device_;
}

bool BrowserMixer::AddVoice(VoiceId id) {
    if (id < 0) return false;
    // Discards any earlier error, so that the check below judges only the creation of this source.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR || source == 0) return false;
    // Sounds are not placed in space: every voice sits on the listener, unattenuated.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0);
    // Both vectors grow together. Adding id 5 to an empty mixer makes six slots, of which 0 to 4
    // hold 0, meaning no voice.
    if (size_t(id) >= sources_.size()) {
        sources_.resize(size_t(id) + 1, 0);
        clipRates_.resize(size_t(id) + 1, 0);
    }
    sources_[size_t(id)] = source;
    return true;
}

void BrowserMixer::RemoveVoice(VoiceId id) {
    if (id < 0 || size_t(id) >= sources_.size() || !sources_[size_t(id)]) return;
    alSourceStop(sources_[size_t(id)]);
    alDeleteSources(1, &sources_[size_t(id)]);
    sources_[size_t(id)] = 0;
}

void BrowserMixer::CollectBuffers() {
    // A buffer is attached to a source only while that voice holds the clip, so the buffer of a clip
    // nobody holds any more is attached nowhere and can go.
    for (auto it = buffers_.begin(); it != buffers_.end();) {
        if (it->second.clip.expired()) {
            alDeleteBuffers(1, &it->second.name);
            it = buffers_.erase(it);
        } else {
            ++it;
        }
    }
}

uint32_t BrowserMixer::BufferFor(const std::shared_ptr<const AudioClip>& clip) {
    auto it = buffers_.find(clip.get());
    // The key is a bare address, which a new clip may reuse after an old one is freed. Comparing
    // the locked pointer keeps the old clip's sound from being played for the new one.
    if (it != buffers_.end() && it->second.clip.lock() == clip) return it->second.name;
    CollectBuffers();
    ALuint name = 0;
    alGenBuffers(1, &name);
    const ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    const auto samples = clip->samples();
    alBufferData(name, format, samples.data(), ALsizei(samples.size_bytes()), clip->sampleRate());
    CheckError("uploading a clip");
    buffers_[clip.get()] = Buffer{clip, name};
    return name;
}

void BrowserMixer::Play(VoiceId id, const std::shared_ptr<const AudioClip>& clip, const VoiceParams& params) {
    if (id < 0 || size_t(id) >= sources_.size() || !sources_[size_t(id)]) return;
    const ALuint source = sources_[size_t(id)];
    // OpenAL rejects a change of buffer on a playing or paused source, so the stop comes first. A
    // null or empty clip therefore just silences the voice.
    alSourceStop(source);
    if (!clip || clip->frameCount() == 0) return;
    alSourcei(source, AL_BUFFER, ALint(BufferFor(clip)));
    clipRates_[size_t(id)] = clip->sampleRate();
    SetParams(id, params);
    alSourcePlay(source);
    CheckError("playing a voice");
}

void BrowserMixer::Stop(VoiceId id) {
    if (id >= 0 && size_t(id) < sources_.size() && sources_[size_t(id)]) alSourceStop(sources_[size_t(id)]);
}

void BrowserMixer::SetParams(VoiceId id, const VoiceParams& params) {
    if (id < 0 || size_t(id) >= sources_.size() || !sources_[size_t(id)]) return;
    const ALuint source = sources_[size_t(id)];
    alSourcef(source, AL_PITCH, params.pitch);
    alSourcef(source, AL_GAIN, params.gain);
    alSourcei(source, AL_LOOPING, params.loop ? AL_TRUE : AL_FALSE);
}

int BrowserMixer::SourceState(VoiceId id) const {
    if (id < 0 || size_t(id) >= sources_.size() || !sources_[size_t(id)]) return AL_STOPPED;
    ALint state = AL_STOPPED;
    alGetSourcei(sources_[size_t(id)], AL_SOURCE_STATE, &state);
    return state;
}

bool BrowserMixer::IsPlaying(VoiceId id) const {
    const int state = SourceState(id);
    // Paused counts as playing because SetRunning may pause the sources one by one, and those
    // voices are not over.
    return state == AL_PLAYING || state == AL_PAUSED;
}

double BrowserMixer::Position(VoiceId id) const {
    // IsPlaying also proves the id in range, so it must come before the index into clipRates_.
    if (!IsPlaying(id) || !(clipRates_[size_t(id)] > 0)) return 0;
    ALint frame = 0;
    alGetSourcei(sources_[size_t(id)], AL_SAMPLE_OFFSET, &frame);
    // The offset counts the clip's own frames, so pitch does not enter: frame 22050 of a 44100 Hz
    // clip is 0.5 seconds.
    return double(frame) / clipRates_[size_t(id)];
}

bool BrowserMixer::AnyPlaying() const {
    for (size_t i = 0; i < sources_.size(); ++i)
        if (IsPlaying(VoiceId(i))) return true;
    return false;
}

void BrowserMixer::SetMasterGain(float gain) { alListenerf(AL_GAIN, gain); }

bool BrowserMixer::SetRunning(bool running, std::string*) {
    if (running == running_) return true;
    running_ = running;
    // Pausing the device suspends the page's audio context, so that silence costs nothing; without that
    // extension every playing voice is paused and later resumed one by one.
    const char* name = running ? "alcDeviceResumeSOFT" : "alcDevicePauseSOFT";
    if (alcIsExtensionPresent(device_->device, "ALC_SOFT_pause_device")) {
        if (auto fn = reinterpret_cast<void (*)(ALCdevice*)>(alcGetProcAddress(device_->device, name))) {
            fn(device_->device);
            return true;
        }
    }
    for (uint32_t source : sources_) {
        if (!source) continue;
        ALint state = 0;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        // Only playing sources are paused and only paused ones restarted, so a voice that was
        // stopped or had ended stays silent on resume.
        if (!running && state == AL_PLAYING) alSourcePause(source);
        if (running && state == AL_PAUSED) alSourcePlay(source);
    }
    CheckError(name);
    return true;
}

// OpenAL sends the mix to the output itself, so a caller asking for samples gets silence.
void BrowserMixer::Render(std::span<float> out) { std::fill(out.begin(), out.end(), 0.0f); }

}  // namespace tether

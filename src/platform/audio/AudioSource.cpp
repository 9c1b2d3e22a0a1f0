/*
 * Turns calls on a scene object into voice calls on the world's AudioSystem. The source's own
 * sound uses one voice, acquired at the first Play and kept until the object is destroyed, while
 * one-shots go to the system's shared pool under this source's handle. Volume, pitch and loop live
 * in fields, so they can be set before a voice exists and are handed over at Play.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tether {

// These strings are the keys data files use, so renaming one breaks the files that set it.
void AudioSource::Describe(FieldBuilder<AudioSource>& b) {
    b.Field<&AudioSource::clip_>("clip");
    b.Field<&AudioSource::volume_>("volume");
    b.Field<&AudioSource::pitch_>("pitch");
    b.Field<&AudioSource::loop_>("loop");
}

// The flag belongs to the source, so each source without a system logs one line. It is mutable
// because const queries come through here too.
AudioSystem* AudioSource::System() const {
    AudioSystem* system = world().GetSystem<AudioSystem>();
    if (!system && !warnedNoSystem_) {
        warnedNoSystem_ = true;
        Log::Write("audio: " + gameObject().name() +
                   ": no audio system in this world; sound calls do nothing");
    }
    return system;
}

// Callers have already checked that the system exists. The gain is recorded before the device
// clamps it, so 1.5 is stored as 1.5 though it plays at 1.
void AudioSource::Record(const AudioClip& clip, float gain, bool oneShot) const {
    AudioSystem* system = world().GetSystem<AudioSystem>();
    const Time& t = world().time();
    system->Record({gameObject().name(), clip.name(), pitch_, gain, oneShot, t.frameCount, t.time});
}

void AudioSource::SetVolume(float volume) {
    volume_ = volume;
    // With no voice yet the field is enough, and a deferred device is not opened just to change a
    // setting.
    if (voice_ != kNoVoice)
        if (AudioSystem* system = System()) system->device().SetGain(voice_, volume_);
}

void AudioSource::SetPitch(float pitch) {
    pitch_ = pitch;
    if (voice_ != kNoVoice)
        if (AudioSystem* system = System()) system->device().SetPitch(voice_, pitch_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    if (voice_ != kNoVoice)
        if (AudioSystem* system = System()) system->device().SetLoop(voice_, loop_);
}

void AudioSource::Play() {
    AudioSystem* system = System();
    if (!system) return;
    if (!clip_) {
        Log::Write("audio: " + gameObject().name() + ": Play with no clip");
        return;
    }
    // If no voice is given, voice_ stays kNoVoice and the next Play asks again; the play is
    // recorded either way.
    if (voice_ == kNoVoice) voice_ = system->AcquireVoice(handle());
    system->device().Play(voice_, clip_, {pitch_, volume_, loop_});
    Record(*clip_, volume_, false);
}

void AudioSource::Stop() {
    AudioSystem* system = System();
    if (!system) return;
    // A source that never played has no voice to stop (and no reason to open a device).
    if (voice_ != kNoVoice) system->device().Stop(voice_);
    system->StopOneShots(handle());
}

bool AudioSource::IsPlaying() const {
    // Without a voice the answer is known, so the system is not looked up and no warning is
    // logged.
    AudioSystem* system = voice_ == kNoVoice ? nullptr : System();
    return system && system->device().IsPlaying(voice_);
}

double AudioSource::time() const {
    AudioSystem* system = voice_ == kNoVoice ? nullptr : System();
    return system ? system->device().PlaybackPosition(voice_) : 0;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale) {
    AudioSystem* system = System();
    if (!system) return;
    if (!clip) {
        Log::Write("audio: " + gameObject().name() + ": PlayOneShot with no clip");
        return;
    }
    // A volume of 0.5 with a scale of 0.5 plays at 0.25.
    const float gain = volume_ * volumeScale;
    system->PlayOneShot(handle(), clip, {pitch_, gain, false});
    Record(*clip, gain, true);
}

int AudioSource::playingOneShots() const {
    AudioSystem* system = world().GetSystem<AudioSystem>();
    return system ? system->PlayingOneShots(handle()) : 0;
}

// The voice is stopped but kept, so a Play after re-enabling reuses it. The lookup skips System()
// so that switching off logs nothing.
void AudioSource::OnDisabled() {
    if (AudioSystem* system = world().GetSystem<AudioSystem>()) {
        if (voice_ != kNoVoice) system->device().Stop(voice_);
        system->StopOneShots(handle());
    }
}

void AudioSource::OnDestroyed() {
    if (AudioSystem* system = world().GetSystem<AudioSystem>()) {
        system->StopOneShots(handle());
        // A source that has no voice matches no entry in the system's list, and the call does
        // nothing.
        system->ReleaseVoice(voice_);
    }
    voice_ = kNoVoice;
}

}  // namespace tether

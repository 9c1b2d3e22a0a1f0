#pragma once
// A sound emitter on a scene object.
//
// Fields (data files): "clip" (a clip by name), "volume" (0..1, default 1), "pitch" (default 1),
// "loop" (default false). Setting them through SetVolume/SetPitch/SetLoop also changes the sound
// playing now; SetClip takes effect at the next Play.
//
// A source has one sound of its own, started by Play from the clip's start (stopping what it was
// playing), and any number of one-shots laid on top by PlayOneShot, which overlap and cut nothing.
// Every Play and PlayOneShot is recorded by the world's AudioSystem, heard or not.
//
// Needs an AudioSystem in its world (world.GetSystem<AudioSystem>()); without one every call does
// nothing and the first logs one line. Switching the source off or destroying it stops its sounds,
// its one-shots included, and hands its voice back to the system.
#include <memory>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioDevice.h"
#include "platform/core/Component.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class AudioSystem;

class AudioSource : public Component {
  public:
    static constexpr const char* kTypeName = "AudioSource";
    static void Describe(FieldBuilder<AudioSource>& b);

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<AudioClip> clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);

    // Plays `clip` from its start, restarting this source's own sound if it was playing. One-shots
    // carry on. With no clip set: logged, nothing played or recorded.
    void Play();
    // Stops this source's own sound and its one-shots.
    void Stop();
    // Whether this source's own sound (not a one-shot) is playing.
    bool IsPlaying() const;
    // Seconds into this source's own sound; 0 when it is not playing.
    double time() const;
    // Plays `clip` once on top of everything this source is playing, at the source's current pitch
    // and volume x volumeScale. A later SetPitch or SetVolume does not change a one-shot already
    // started.
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);
    // This source's one-shots still playing.
    int playingOneShots() const;

  protected:
    void OnDisabled() override;
    void OnDestroyed() override;

  private:
    AudioSystem* System() const;
    void Record(const AudioClip& clip, float gain, bool oneShot) const;

    std::shared_ptr<AudioClip> clip_;
    float volume_ = 1;
    float pitch_ = 1;
    bool loop_ = false;

    VoiceId voice_ = kNoVoice;  // owned by the system, on this source's handle
    mutable bool warnedNoSystem_ = false;
};

}  // namespace tether

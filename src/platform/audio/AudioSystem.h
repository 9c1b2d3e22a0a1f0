#pragma once
// The audio module's System: owns the audio device, the clip library, the pool of one-shot voices
// and the recording of every play. AudioSource components find it with world.GetSystem<AudioSystem>().
//
// Ownership: the World owns this system; the system owns the device (and through it every voice) and
// the clip library. Voices handed to a source belong to that source's handle: the source releases
// its voice when it is destroyed, and EndFrame also reclaims the voices of any owner whose handle has
// gone stale. Destroying the system stops every sound.
//
// Frame phase: EndFrame (phase 8) moves the silent output's clock on by the frame's real duration,
// reclaims voices, and lets a device with nothing to play rest. Everything else is called from components
// during the frame.
//
// The sound setting (SetEnabled, SetMasterVolume) changes only what is heard: voices keep playing on
// their clock and every play is still recorded.
//
// Opening a sound device takes from a few milliseconds (probing for an output that is not there) to
// tens of them (a sound server), and the first frame need not wait for it: a system made with
// DeviceOpening::AfterFirstFrame opens its device in the first EndFrame, after that frame is drawn,
// or at once when something needs it sooner (a voice, a play, device()). One made with
// DeviceOpening::AtFirstSound waits for that need: an open device keeps the sound card's mixing
// thread running and the sound server's client library loaded, which a game that has played nothing
// yet does without.
#include <memory>
#include <string_view>
#include <vector>

#include "platform/audio/AudioClipLibrary.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/PlayRecord.h"
#include "platform/core/Handle.h"
#include "platform/core/System.h"

namespace tether {

enum class DeviceOpening { Now, AfterFirstFrame, AtFirstSound };

class AudioSystem : public System {
  public:
    // One-shots overlap on a pool of voices that grows up to this size; past it the oldest one-shot
    // is cut (logged once).
    static constexpr size_t kMaxOneShotVoices = 32;
    // The recording keeps at most this many entries; when full, the older half is dropped.
    static constexpr size_t kMaxRecords = 8192;

    explicit AudioSystem(std::unique_ptr<AudioDevice> device);
    // Opens a device with these settings (never fails: see AudioDevice::Open).
    explicit AudioSystem(const AudioDeviceSettings& settings = {},
                         DeviceOpening opening = DeviceOpening::Now);
    ~AudioSystem() override;

    // Opens a device still waiting to be opened.
    AudioDevice& device();
    bool deviceOpen() const { return device_ != nullptr; }
    AudioClipLibrary& clips() { return clips_; }
    const AudioClipLibrary& clips() const { return clips_; }

    // ---- the sound setting ----
    void SetEnabled(bool enabled);
    bool enabled() const { return enabled_; }
    // 0..1, scales everything heard.
    void SetMasterVolume(float volume);
    float masterVolume() const { return masterVolume_; }

    // ---- pausing ----
    // Every sound stops where it is and goes on from there on resume (see AudioDevice::SetPaused).
    void SetPaused(bool paused);
    bool paused() const { return paused_; }

    // ---- resting ----
    // A device that has had nothing to play for this long (real time) rests until the next sound
    // (AudioDevice::SetResting): an idle mixer, or a browser's running audio context, costs power.
    static constexpr double kRestAfterSeconds = 2.0;

    // ---- recording ----
    const std::vector<PlayRecord>& recording() const { return recording_; }
    void ClearRecording() { recording_.clear(); }
    // Plays of `clipName` recorded so far; only those on `sourceName`'s object when that is given.
    int CountPlays(std::string_view clipName, std::string_view sourceName = {}) const;
    void Record(PlayRecord record);

    // ---- voices, for AudioSource ----
    // A voice of the owner's own (its "main" voice); kNoVoice if none can be had.
    VoiceId AcquireVoice(Handle owner);
    void ReleaseVoice(VoiceId voice);
    // Plays `clip` once on a pool voice, leaving every sound already playing alone.
    void PlayOneShot(Handle owner, std::shared_ptr<const AudioClip> clip, const VoiceParams& params);
    // Stops the one-shots that `owner` started.
    void StopOneShots(Handle owner);
    // One-shots of `owner` still playing.
    int PlayingOneShots(Handle owner) const;
    size_t oneShotPoolSize() const { return oneShots_.size(); }

    void EndFrame(World& world) override;

  private:
    struct OwnedVoice {
        VoiceId voice = kNoVoice;
        Handle owner;
        uint64_t startOrder = 0;  // one-shots: when it was last started, for stealing the oldest
    };
    void ApplyMasterGain();

    std::unique_ptr<AudioDevice> device_;  // null until a deferred opening
    AudioDeviceSettings deferredSettings_;
    DeviceOpening opening_ = DeviceOpening::Now;
    AudioClipLibrary clips_;
    std::vector<OwnedVoice> mainVoices_;
    std::vector<OwnedVoice> oneShots_;
    std::vector<PlayRecord> recording_;
    uint64_t nextStartOrder_ = 1;
    bool enabled_ = true;
    bool paused_ = false;
    float masterVolume_ = 1;
    bool warnedPoolFull_ = false;
    double quietSeconds_ = 0;  // real time since a voice last played
};

}  // namespace tether

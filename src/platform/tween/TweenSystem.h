#pragma once
// The tween library: values animated over time, sequences of them, and delayed calls.
//
// Sections: set-up | transform tweens | colour and value tweens | sequences and delayed calls |
// control by target and for all | updates.
//
// Ownership. A World owns its TweenSystem (World::AddSystem, or TweenSystem::Of). The system owns
// every tween, in a pool; callers hold id-based Tween handles. A tween holds its target by a
// generation-checked handle: when the target (scene object, material) is destroyed, the tween ends
// quietly at its next update, without callbacks. A scene load kills every top-level tween that has no
// target (delayed calls, sequences without SetTarget); tweens of objects kept across loads go on.
//
// Frame phases. Tweens in scaled or unscaled time update in LateUpdate (frame phase 6, after the
// scheduled calls and sequences) from the World's deltaTime or realDeltaTime; fixed-timing tweens
// update in AfterFixedStep (phase 4, after each physics step) by the fixed step. Fixed timing runs on
// the physics clock and ignores `unscaledTime`.
//
// Timing rule. A tween's clock is the sum of the deltas of the updates it has taken part in. A tween
// made before a frame's tween update takes its first step in that update, by the whole frame's delta;
// one made during a tween update (from a callback) takes its first step in the next update. It
// completes in the first update in which its clock reaches startDelay + cycles x duration + endDelay
// (to within 1e-6 s). That update writes the exact end value, then runs OnUpdate, then OnComplete.
// So at 60 frames per second a 0.35 s tween made in a component's OnUpdate completes in the 21st
// frame, counting the frame it was made in (clock 21/60 s >= 0.35 s).
//
// Start values. A tween reads its start value from the target when it starts, that is in the update
// in which its start delay has run out (at once without delay), unless a start value is given.
//
// Rotations. Rotate and LocalRotate turn by the shortest way from the start orientation to the end
// orientation (Euler angles in degrees, composed as in core Math.h); a turn of 180 degrees or more
// about one axis needs LocalRotateBy. LocalRotateBy turns by Euler angles added about the object's own
// local axes: at progress p the rotation is start * EulerToQuat(p * delta). Several such tweens on one
// object, or other writers of its rotation, add up: a tween that finds the rotation changed since its
// last write applies only its own change of progress on top.
//
// Reentrancy. Callbacks and value setters may start, kill, pause or complete any tween, this one
// included. Tweens started from a callback first update in the next tween update; a killed tween runs
// no further callbacks; CompleteAll completes the tweens that existed when it was called.
//
// Stopping. The game's "stop every tween, then complete every tween" is PauseAll() then CompleteAll():
// every tween jumps to its end value (endless ones to the end of their current cycle) and its
// OnComplete runs once. "Stop the tweens of a target" before starting a new one is Kill(target): they
// end where they are, without callbacks.
//
// Steady state allocates nothing: tweens are pooled, lists are reused, callbacks are stored once when
// set (a callback whose captures exceed the function object's small buffer allocates when it is set).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/System.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/Tween.h"
#include "platform/tween/TweenSettings.h"

namespace tether {

class World;
enum class TweenKind : uint8_t;
enum class TweenProperty : uint8_t;
class Material;
struct TweenNode;

enum class Axis : uint8_t { X, Y, Z };

// The transform properties that level data names; rotations are given as Euler angles in degrees.
enum class TransformProperty : uint8_t { Position, LocalPosition, Rotation, LocalRotation, LocalScale };

class TweenSystem : public System, public Referenceable {
  public:
    TweenSystem();
    ~TweenSystem() override;

    // ---- set-up ----
    // The world's tween system, added to it on first use.
    static TweenSystem& Of(World& world);
    // Grows the pool ahead of time so that starting that many tweens allocates nothing.
    void Reserve(size_t tweens);

    // ---- transform tweens (target: the transform's object) ----
    // Each goes from the current value (read when the tween starts), or from `start`, to `end`.
    Tween Move(Transform& t, const Vec3& end, const TweenSettings& s);
    Tween Move(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s);
    Tween LocalMove(Transform& t, const Vec3& end, const TweenSettings& s);
    Tween LocalMove(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s);
    // One world axis of the position; the other two are left to whatever else moves the object.
    Tween MoveAxis(Transform& t, Axis axis, float end, const TweenSettings& s);
    Tween MoveAxis(Transform& t, Axis axis, float start, float end, const TweenSettings& s);
    Tween Rotate(Transform& t, const Vec3& endEuler, const TweenSettings& s);
    Tween Rotate(Transform& t, const Vec3& startEuler, const Vec3& endEuler, const TweenSettings& s);
    Tween LocalRotate(Transform& t, const Vec3& endEuler, const TweenSettings& s);
    Tween LocalRotate(Transform& t, const Vec3& startEuler, const Vec3& endEuler, const TweenSettings& s);
    // Turns by `deltaEuler` added about the object's own local axes (see Rotations above).
    Tween LocalRotateBy(Transform& t, const Vec3& deltaEuler, const TweenSettings& s);
    Tween LocalRotateBy(Transform& t, const Vec3& startEuler, const Vec3& deltaEuler, const TweenSettings& s);
    Tween Scale(Transform& t, const Vec3& end, const TweenSettings& s);
    Tween Scale(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s);
    // The property that a level's animation type names (rotations as Euler angles).
    Tween Animate(Transform& t, TransformProperty property, std::optional<Vec3> start, const Vec3& end,
                  const TweenSettings& s);

    // ---- colour and value tweens ----
    // A material's main colour ("_BaseColor"); target: the material. Needs the render module.
    Tween MaterialColor(Material& material, const Color& end, const TweenSettings& s);
    Tween MaterialColor(Material& material, const Color& start, const Color& end, const TweenSettings& s);
    // Any value through a setter; `target` (may be null) is the identity for by-target calls and ends
    // the tween when destroyed.
    Tween Value(const Referenceable* target, float start, float end, const TweenSettings& s,
                std::function<void(float)> apply);
    Tween ColorValue(const Referenceable* target, const Color& start, const Color& end,
                     const TweenSettings& s, std::function<void(const Color&)> apply);

    // ---- sequences and delayed calls ----
    Sequence NewSequence();
    // Runs fn once after `seconds` of game time (real time if ignoreTimeScale). With a target, the call
    // is dropped if the target is destroyed first.
    Tween DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale = false,
                      const Referenceable* target = nullptr);

    // ---- control by target and for all (top-level tweens; nested ones follow their sequence) ----
    // Each returns how many tweens it acted on.
    int Kill(const Referenceable* target, bool complete = false);
    int Kill(const Transform& t, bool complete = false) { return Kill(&t.gameObject(), complete); }
    int Pause(const Referenceable* target);
    int Pause(const Transform& t) { return Pause(&t.gameObject()); }
    int Play(const Referenceable* target);
    int Play(const Transform& t) { return Play(&t.gameObject()); }
    int Complete(const Referenceable* target);
    int Complete(const Transform& t) { return Complete(&t.gameObject()); }
    int KillAll(bool complete = false);
    int PauseAll();
    int PlayAll();
    int CompleteAll();
    bool IsTweening(const Referenceable* target) const;
    bool IsTweening(const Transform& t) const { return IsTweening(&t.gameObject()); }
    // Live top-level tweens, paused ones included.
    size_t ActiveCount() const;

    // ---- updates ----
    void LateUpdate(World& world) override;
    void AfterFixedStep(World& world, float dt) override;
    void SceneUnloading(World& world) override;
    // What the hooks do, for runs without a World: one per-frame update, one fixed update.
    void Update(float deltaTime, float realDeltaTime);
    void UpdateFixed(float dt);

  private:
    // Pauses or resumes the top-level tweens of `target`; returns how many.
    int SetPaused(const Referenceable* target, bool paused);
    friend class Tween;
    friend class Sequence;
    static constexpr uint32_t kChunkBits = 8;
    static constexpr uint32_t kChunkSize = 1u << kChunkBits;

    TweenNode& At(uint32_t index) const;
    TweenNode* Live(uint32_t index, uint32_t generation) const;
    bool IsLive(uint32_t index) const;
    uint32_t Allocate();
    Tween MakeValue(TweenProperty property, const Referenceable* target, const TweenSettings& s);
    void Finish(uint32_t index);
    Tween MakeTransform(TweenProperty property, Transform& t, const Vec3* start, const Vec3& end,
                        const TweenSettings& s);
    Tween MakeMaterialColor(Material& material, const Color* start, const Color& end, const TweenSettings& s);
    Tween HandleOf(uint32_t index) const;

    void Pass(bool fixed, float deltaTime, float realDeltaTime);
    void Advance(uint32_t index, double dt);
    void CompleteNode(uint32_t index);
    void KillNode(uint32_t index);
    void EndBatch();
    void Compact();
    bool TargetAlive(const TweenNode& node) const;

    // Evaluation (see TweenSystem.cpp).
    bool Evaluate(uint32_t index, double localTime, int64_t extraRuns);
    bool EvaluateSequence(uint32_t index, int64_t cycle, double seqTime, int64_t extraRuns);
    bool PlayParts(uint32_t index, double seqTime, int64_t extraRuns);
    bool PlayPart(uint32_t seqIndex, size_t entry, double local, int64_t extraRuns);
    void RewindParts(uint32_t index);
    void Start(TweenNode& node);
    void Apply(TweenNode& node, float progress);
    void Layout(uint32_t index);
    double TotalLength(const TweenNode& node) const;
    void RunCallback(uint32_t index, bool complete);

    // Sequence building (placement: Append, Join or Insert at `time`).
    enum class Placement { Append, Join, Insert };
    TweenNode* OpenSequence(const Sequence& seq, const char* what);
    void AddPart(const Sequence& seq, const Tween& part, Placement placement, double time);
    void AddInterval(const Sequence& seq, double seconds);
    void AddCallback(const Sequence& seq, std::function<void()> fn, Placement placement, double time);
    void PlacePart(uint32_t seqIndex, uint32_t partIndex, Placement placement, double time);
    uint32_t NewNode(TweenKind kind, const Referenceable* target, const TweenSettings& s, bool topLevel);

    static constexpr uint32_t kNoFree = UINT32_MAX;
    std::vector<std::unique_ptr<TweenNode[]>> chunks_;  // stable addresses: callbacks may add tweens
    uint32_t capacity_ = 0;
    uint32_t freeHead_ = kNoFree;
    std::vector<uint32_t>
        roots_;  // top-level tweens in creation order (dead and nested ones until compaction)
    std::vector<uint32_t> dead_;  // killed, released at the next compaction
    int depth_ = 0;               // > 0 while updating or completing: no compaction
};

}  // namespace tether

#pragma once
// An authored animation of its own object: one tween between the poses of two markers (A to B), or a
// chain of tweens through SequencePoints, started at scene start when animateOnStart is set. Also the
// jump arc that throws an object onto a point in equal hops (a lock's key uses it).
//
// Marker poses are read when the tweens are made; moving a marker later changes nothing that runs.
// The tweens target the animated object, so they end with it (a scene reload leaves none behind).
#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/TweenSettings.h"

namespace tether::game {

enum class AnimationType : int32_t { Move = 0, MoveLocal = 1, Rotate = 2, RotateLocal = 3, Scale = 4 };
std::span<const char* const> EnumNames(AnimationType);

class TweenAnimEditor : public Component {
  public:
    static constexpr const char* kTypeName = "TweenAnimEditor";
    static void Describe(FieldBuilder<TweenAnimEditor>& b) {
        b.Field<&TweenAnimEditor::animType>("animType");
        b.Field<&TweenAnimEditor::animateOnStart>("animateOnStart");
        b.Field<&TweenAnimEditor::A>("A");
        b.Field<&TweenAnimEditor::B>("B");
        b.Field<&TweenAnimEditor::isSequence>("isSequence");
        b.Field<&TweenAnimEditor::SequencePoints>("SequencePoints");
        b.Field<&TweenAnimEditor::sequenceCycles>("sequenceCycles");
        b.Field<&TweenAnimEditor::tweenSettings>("tweenSettings");
    }

    AnimationType animType = AnimationType::Move;
    bool animateOnStart = false;
    Ref<GameObject> A;
    Ref<GameObject> B;
    bool isSequence = false;
    std::vector<Ref<GameObject>> SequencePoints;
    int32_t sequenceCycles = 1;
    TweenSettings tweenSettings;

    // A to B with tweenSettings; nothing (one log line) without both markers.
    void AnimateThis();
    // SequencePoints[0] -> [1] -> ... chained, the whole chain cycled sequenceCycles times (restart).
    // With fewer than two markers the sequence stays empty.
    Sequence AnimateSequence();

    // x and z glide linearly to endValue over `duration` while y makes numJumps equal hops, each
    // rising `height` above the higher of its ends (out-quad up, in-quad down) onto an even staircase
    // from the start height to endValue.y. numJumps below 1: no hop, the height is left alone.
    // Completes after `duration`.
    static Sequence Jump(Transform& target, const Vec3& endValue, float duration, float height,
                         int32_t numJumps);

  protected:
    void OnSceneStart() override;

  private:
    // Makes the tween of animType from marker `from` to marker `to`; an inactive tween when either
    // marker is missing or animType is out of range.
    Tween MakeStep(const GameObject* from, const GameObject* to);
};

}  // namespace tether::game

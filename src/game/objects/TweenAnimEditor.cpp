/*
 * Makes tweens from marker poses, and a hopping arc from axis tweens. PoseOf pairs an animation
 * type with the property to drive and the function that reads it, and MakeStep turns that pair
 * into one tween on the own transform. AnimateThis makes a single step and AnimateSequence appends
 * one per neighbouring pair of markers. Jump is static and uses none of the authored fields.
 */
#include "game/objects/TweenAnimEditor.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/core/Log.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

std::span<const char* const> EnumNames(AnimationType) {
    // The order follows the enum's values 0 to 4, so a new type needs its name at the matching
    // index.
    static constexpr std::array<const char*, 5> kNames{"Move", "MoveLocal", "Rotate", "RotateLocal", "Scale"};
    return kNames;
}

namespace {

// Holding both together keeps the marker reading in the same space, world or local, as the tweened
// property.
struct Pose {
    TransformProperty property;
    Vec3 (*read)(const Transform&);
};

// What each animation type tweens on the own object, and what it reads from a marker.
std::optional<Pose> PoseOf(AnimationType type) {
    switch (type) {
        case AnimationType::Move:
            return Pose{TransformProperty::Position, [](const Transform& t) { return t.position(); }};
        case AnimationType::MoveLocal:
            return Pose{TransformProperty::LocalPosition,
                        [](const Transform& t) { return t.localPosition(); }};
        case AnimationType::Rotate:
            return Pose{TransformProperty::Rotation, [](const Transform& t) { return t.eulerAngles(); }};
        case AnimationType::RotateLocal:
            return Pose{TransformProperty::LocalRotation,
                        [](const Transform& t) { return t.localEulerAngles(); }};
        case AnimationType::Scale:
            return Pose{TransformProperty::LocalScale, [](const Transform& t) { return t.localScale(); }};
    }
    // Reached when the stored number matches no enumerator; MakeStep then returns an inactive
    // tween.
    return std::nullopt;
}

}  // namespace

void TweenAnimEditor::OnSceneStart() {
    if (!animateOnStart) return;
    if (isSequence)
        AnimateSequence();
    else
        AnimateThis();
}

Tween TweenAnimEditor::MakeStep(const GameObject* from, const GameObject* to) {
    std::optional<Pose> pose = PoseOf(animType);
    if (!pose || !from || !to) return {};
    return TweenSystem::Of(world()).Animate(transform(), pose->property, pose->read(from->transform()),
                                            pose->read(to->transform()), tweenSettings);
}

void TweenAnimEditor::AnimateThis() {
    if (!A || !B) {
        Log::Write("TweenAnimEditor: " + gameObject().name() + " has no A or B marker; nothing animates");
        return;
    }
    MakeStep(A.Get(), B.Get());
}

Sequence TweenAnimEditor::AnimateSequence() {
    TweenSystem& tweens = TweenSystem::Of(world());
    Sequence sequence = tweens.NewSequence();
    sequence.SetCycles(sequenceCycles, CycleMode::Restart).SetEase(Ease::Linear).SetTarget(&gameObject());
    // Writing i + 1 < size avoids the unsigned wrap of size - 1 on an empty list. Four markers
    // give three steps.
    for (size_t i = 0; i + 1 < SequencePoints.size(); ++i) {
        Tween step = MakeStep(SequencePoints[i].Get(), SequencePoints[i + 1].Get());
        // A missing marker drops both pairs that touch it: of markers 0 to 3 with 1 missing, only
        // the step from 2 to 3 remains.
        if (step) sequence.Append(step);
    }
    return sequence;
}

Sequence TweenAnimEditor::Jump(Transform& target, const Vec3& endValue, float duration, float height,
                               int32_t numJumps) {
    TweenSystem& tweens = TweenSystem::Of(target.gameObject().world());
    Sequence vertical = tweens.NewSequence();
    vertical.SetCycles(1, CycleMode::Restart).SetEase(Ease::Linear);
    const float y0 = target.position().y;
    if (numJumps >= 1) {
        const float step = (endValue.y - y0) / float(numJumps);
        // Half of one hop, since each hop is a rise and a fall: a duration of 1.2 with 3 jumps
        // gives 0.2, and six such tweens fill the 1.2.
        const float hop = duration / (2.0f * float(numJumps));
        for (int32_t i = 0; i < numJumps; ++i) {
            const float from = y0 + step * float(i);
            const float to = y0 + step * float(i + 1);
            // From height 0 to 3 in 3 jumps with height 1, the first hop peaks at 2 and lands on
            // 1. Taking the higher end keeps the full rise when the staircase goes down.
            vertical.Append(
                tweens.MoveAxis(target, Axis::Y, std::max(from, to) + height, {hop, Ease::OutQuad}));
            vertical.Append(tweens.MoveAxis(target, Axis::Y, to, {hop, Ease::InQuad}));
        }
    }
    Sequence jump = tweens.NewSequence();
    jump.SetTarget(&target.gameObject());
    jump.Append(tweens.MoveAxis(target, Axis::X, endValue.x, {duration, Ease::Linear}));
    jump.Join(tweens.MoveAxis(target, Axis::Z, endValue.z, {duration, Ease::Linear}));
    // The vertical sequence is empty without hops, so it is killed instead of joined.
    if (numJumps >= 1)
        jump.Join(vertical);
    else
        vertical.Kill();
    return jump;
}

}  // namespace tether::game

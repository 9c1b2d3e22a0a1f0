#pragma once
// Internal to the tween module: one pooled tween, sequence or delayed call. Game code never sees it.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/tween/TweenSettings.h"

namespace tether {

constexpr uint32_t kNoTweenNode = UINT32_MAX;

// Dead: killed; its slot is released at the next compaction.
enum class TweenNodeState : uint8_t { Free, Live, Dead };
enum class TweenKind : uint8_t { Value, Sequence, Call };
enum class TweenProperty : uint8_t {
    Position,
    LocalPosition,
    Rotation,
    LocalRotation,
    LocalRotationAdd,
    LocalScale,
    PositionAxis,
    TargetColor,  // through readColor/writeColor on the target (a material)
    Float,        // through applyFloat
    Color,        // through applyColor
};

struct SequenceEntry {
    uint32_t node = kNoTweenNode;
    double at = 0;      // start time in the sequence
    double length = 0;  // the part's total duration, fixed when the sequence starts
    double last = 0;    // the part's local time (sequence time - at) at its last evaluation
    bool seen = false;  // `last` is valid (false: never evaluated, or the cycle restarted)
};

struct TweenNode {
    // ---- identity and state ----
    uint32_t generation = 1;
    TweenNodeState state = TweenNodeState::Free;
    TweenKind kind = TweenKind::Value;
    TweenProperty property = TweenProperty::Position;
    uint8_t axis = 0;
    bool hasTarget = false;
    bool hasStart = false;  // start value given (else read when the tween starts)
    bool started = false;   // start value known; a sequence: laid out and running
    bool paused = false;
    bool advanced = false;       // has taken part in an update (sequences: no more additions)
    bool busy = false;           // being evaluated or running a callback
    bool completeAsked = false;  // Complete() asked while busy
    bool firstApply = true;      // LocalRotationAdd: nothing written yet
    Handle target;
    uint32_t parent = kNoTweenNode;
    uint32_t nextFree = kNoTweenNode;

    // ---- timing ----
    TweenSettings settings;
    double elapsed = 0;
    int64_t lastCycle = -1;  // sequences: the cycle of the last evaluation
    int64_t endCycles = 0;   // > 0: cycle count forced by Complete() of an endless tween

    // ---- values ----
    Vec4 from{0, 0, 0, 0};
    Vec4 to{0, 0, 0, 0};
    Quat qFrom{1, 0, 0, 0};
    Quat qTo{1, 0, 0, 0};
    Quat qWritten{1, 0, 0, 0};  // LocalRotationAdd: the rotation as this tween last left it
    Vec3 turnAxis{0, 0, 1};     // Rotation/LocalRotation: shortest turn from qFrom to qTo
    float turnAngle = 0;        // radians
    float lastProgress = 0;     // LocalRotationAdd: progress of the last write

    // ---- callbacks ----
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::function<void(float)> applyFloat;
    std::function<void(const Color&)> applyColor;
    Color (*readColor)(Referenceable*) = nullptr;
    void (*writeColor)(Referenceable*, const Color&) = nullptr;

    // ---- sequence ----
    std::vector<SequenceEntry> entries;  // sorted by `at` when the sequence starts
    double seqDuration = 0;              // one cycle
    double seqLastStart = 0;             // start of the most recently added part, for Join
};

inline Vec4 ColorToVec4(const Color& c) {
    return {c.r, c.g, c.b, c.a};
}
inline Color Vec4ToColor(const Vec4& v) {
    return {v.x, v.y, v.z, v.w};
}

}  // namespace tether

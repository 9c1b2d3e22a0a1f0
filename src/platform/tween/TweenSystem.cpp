/*
 * Runs tweens, sequences and delayed calls from a pool of nodes addressed by index and generation.
 * The making calls take a slot, fill it in and return a handle; top-level nodes are listed in
 * roots_. Each frame or physics step, Pass walks roots_ and Advance moves a node's clock, has
 * Evaluate write its value and then runs its callbacks; a sequence goes on to its parts through
 * EvaluateSequence, PlayParts and PlayPart. A kill only marks a node, and Compact frees the slots
 * once depth_ is back to 0, so callbacks may kill or make tweens in the middle of a walk.
 */
#include "platform/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/Log.h"
#include "platform/core/World.h"
#include "platform/tween/TweenNode.h"

namespace tether {

// Sections: pool | making tweens | sequences | control | updates | evaluation.
//
// Evaluation model. Every node (value tween, sequence, call) is a pure function of its local time:
// Evaluate(node, t) writes the value the node has at t. A top-level node's local time is its clock; a
// part of a sequence gets the sequence's (eased) time minus the part's start. A sequence passes its
// time to its parts in an order that leaves the part nearest the playhead written last: parts still
// ahead (rewound to their start, farthest first), then parts already passed (at their end, earliest
// first), then the parts under the playhead. A part is written only when its clamped local time
// changed, so finished parts do not fight later ones over a property.

namespace {
// In seconds. Absorbs the rounding of summed frame times, so a tween ends on the update that
// reaches its end and not one update later.
constexpr double kTimeEpsilon = 1e-6;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// u may lie outside 0..1 and then extrapolates, which overshooting eases and Incremental cycles
// rely on.
template <class T>
T Mix(const T& a, const T& b, float u) {
    // Exact at both ends: u = 0 gives a, u = 1 gives b.
    return a * (1.0f - u) + b * u;
}

// Gives -1 for endless, otherwise at least 1. endCycles comes first, because that is how
// CompleteNode turns an endless tween into one with an end.
int64_t CycleCount(const TweenNode& n) {
    if (n.endCycles > 0) return n.endCycles;
    if (n.settings.cycles < 0) return -1;
    return std::max<int64_t>(1, n.settings.cycles);
}

// A sequence ignores settings.duration: its cycle is as long as its contents. A negative duration
// counts as 0.
double CycleLength(const TweenNode& n) {
    if (n.kind == TweenKind::Sequence) return n.seqDuration;
    return std::max(0.0, static_cast<double>(n.settings.duration));
}

// How many runs of its change one whole play of the node leaves behind (for incremental parents).
int64_t RunAdvance(const TweenNode& n) {
    // An endless count of -1 becomes 1 here, so it counts as a single run.
    const int64_t c = std::max<int64_t>(1, CycleCount(n));
    switch (n.settings.cycleMode) {
        case CycleMode::Restart:
            return 1;
        case CycleMode::BackAndForth:
            // Three cycles finish at the end value and leave one change behind; two finish back at
            // the start and leave none.
            return c % 2;
        case CycleMode::Incremental:
            return c;
    }
    return 1;
}

float EaseOf(const TweenNode& n, float x) {
    return EvaluateEase(n.settings.ease, x, n.settings.strength, n.settings.period, &n.settings.curve);
}

// The axis is in the local frame of `from`, since the difference is inverse(from) * to; Turn must
// therefore multiply it on the right of qFrom.
void ShortestTurn(const Quat& from, const Quat& to, Vec3& axis, float& angle) {
    Quat d = glm::inverse(from) * to;
    // d and -d are the same rotation, and w >= 0 picks the one of at most half a turn. A
    // difference of 270 degrees has w = -0.707; negated, it becomes 90 degrees the other way.
    if (d.w < 0) d = -d;
    const float s = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // With almost no turn the axis cannot be normalised without dividing by zero; any axis will do
    // when the angle is 0.
    if (s < 1e-9f) {
        axis = Vec3(0, 0, 1);
        angle = 0;
        return;
    }
    axis = Vec3(d.x, d.y, d.z) / s;
    angle = 2.0f * std::atan2(s, d.w);
}

// The ends return the stored rotations themselves, free of rounding. Past 1 the turn goes on about
// the same axis: u = 2 turns twice the angle.
Quat Turn(const TweenNode& n, float u) {
    if (u == 1.0f) return n.qTo;
    if (u == 0.0f) return n.qFrom;
    return n.qFrom * glm::angleAxis(n.turnAngle * u, n.turnAxis);
}

// Brings the settings into the form the rest of the code expects: curve keys sorted and delays not
// negative, so the start delay can be subtracted from the clock without moving the tween ahead.
void CopySettings(TweenSettings& dst, const TweenSettings& src, bool withDuration) {
    if (withDuration) dst.duration = src.duration;
    dst.ease = src.ease;
    dst.curve.keys.assign(src.curve.keys.begin(), src.curve.keys.end());  // reuses the pooled capacity
    dst.curve.SortKeys();
    dst.cycles = src.cycles;
    dst.cycleMode = src.cycleMode;
    dst.startDelay = std::max(0.0f, src.startDelay);
    dst.endDelay = std::max(0.0f, src.endDelay);
    dst.unscaledTime = src.unscaledTime;
    dst.fixedTiming = src.fixedTiming;
    dst.strength = src.strength;
    dst.period = src.period;
}

// Back to a fresh node, keeping the generation and the capacity of its lists (no allocation).
void ResetNode(TweenNode& n) {
    const uint32_t generation = n.generation;
    std::vector<SequenceEntry> entries = std::move(n.entries);
    std::vector<Keyframe> keys = std::move(n.settings.curve.keys);
    entries.clear();
    keys.clear();
    // This also destroys the callbacks and what they captured. Until the slot is compacted, a
    // killed tween still holds its captures.
    n = TweenNode{};
    n.entries = std::move(entries);
    n.settings.curve.keys = std::move(keys);
    // Must survive the reset: starting again from 1 would let old handles match the next tween in
    // this slot.
    n.generation = generation;
    n.state = TweenNodeState::Free;
}

// Start and Apply cast the target to GameObject on the strength of this answer, so a property
// belongs here only if its tweens are made with a GameObject as target.
bool IsTransformProperty(TweenProperty p) {
    switch (p) {
        case TweenProperty::Position:
        case TweenProperty::LocalPosition:
        case TweenProperty::Rotation:
        case TweenProperty::LocalRotation:
        case TweenProperty::LocalRotationAdd:
        case TweenProperty::LocalScale:
        case TweenProperty::PositionAxis:
            return true;
        default:
            return false;
    }
}
}  // namespace

// ---- pool ----

TweenSystem::TweenSystem() = default;
// Defined here because destroying the chunks needs the complete TweenNode type.
TweenSystem::~TweenSystem() = default;

// Creates the system when the world does not have one yet.
TweenSystem& TweenSystem::Of(World& world) {
    if (TweenSystem* s = world.GetSystem<TweenSystem>()) return *s;
    return *world.AddSystem(std::make_unique<TweenSystem>());
}

// The high bits of the index pick the chunk and the low bits the slot in it. Chunks stay where
// they are when more are added, so a TweenNode reference survives callbacks that make new tweens.
// There is no range check: the index must be below capacity_.
TweenNode& TweenSystem::At(uint32_t index) const {
    return chunks_[index >> kChunkBits][index & (kChunkSize - 1)];
}

// The test for indices that come from outside, which may be stale. A default handle has generation
// 0, which no node ever has, so it finds nothing.
TweenNode* TweenSystem::Live(uint32_t index, uint32_t generation) const {
    if (index >= capacity_) return nullptr;
    TweenNode& n = At(index);
    return n.state == TweenNodeState::Live && n.generation == generation ? &n : nullptr;
}

// Leaves the generation out, so it suits code inside a batch: while depth_ is above 0 a killed
// slot is not reused, and the index still means the same tween.
bool TweenSystem::IsLive(uint32_t index) const {
    return At(index).state == TweenNodeState::Live;
}

// Grows by whole chunks, so the capacity may end up above the number asked for.
void TweenSystem::Reserve(size_t tweens) {
    while (capacity_ < tweens) {
        chunks_.push_back(std::make_unique<TweenNode[]>(kChunkSize));
        const uint32_t base = capacity_;
        capacity_ += kChunkSize;
        // Linked from the last slot to the first, so the lowest index of the chunk is handed out
        // first.
        for (uint32_t j = kChunkSize; j-- > 0;) {
            At(base + j).nextFree = freeHead_;
            freeHead_ = base + j;
        }
    }
    roots_.reserve(tweens);
    dead_.reserve(tweens);
}

// A free slot has already been reset, so only its link and state change here; kind, target and
// settings are left to NewNode.
uint32_t TweenSystem::Allocate() {
    // Dead nodes are reclaimed before the pool grows, but not inside a batch, where callers up the
    // stack may still hold their indices.
    if (freeHead_ == kNoFree && !dead_.empty() && depth_ == 0) Compact();
    if (freeHead_ == kNoFree) Reserve(static_cast<size_t>(capacity_) + kChunkSize);
    const uint32_t index = freeHead_;
    TweenNode& n = At(index);
    freeHead_ = n.nextFree;
    n.nextFree = kNoTweenNode;
    n.state = TweenNodeState::Live;
    return index;
}

void TweenSystem::KillNode(uint32_t index) {
    TweenNode& n = At(index);
    // A second kill must do nothing: the index would enter dead_ twice, and its slot would then be
    // linked into the free list twice.
    if (n.state != TweenNodeState::Live) return;
    n.state = TweenNodeState::Dead;
    if (++n.generation == 0) n.generation = 1;  // every handle to it reads as inactive from now on
    dead_.push_back(index);
    // The parts go with their sequence, as nothing else would drive or end them.
    if (n.kind == TweenKind::Sequence)
        for (const SequenceEntry& e : n.entries) KillNode(e.node);
}

// Does nothing inside a batch, since loops up the stack walk roots_ by position and hold node
// indices.
void TweenSystem::Compact() {
    if (depth_ > 0) return;
    for (uint32_t index : dead_) {
        TweenNode& n = At(index);
        ResetNode(n);
        n.nextFree = freeHead_;
        freeHead_ = index;
    }
    dead_.clear();
    // Nested tweens leave roots_ here too: they were listed when made and got a parent later,
    // which is why every walk of roots_ also tests the parent. This has to happen before a freed
    // slot is handed out again, or its index would be listed twice. The order of the others is
    // kept, and with it the update order.
    std::erase_if(roots_, [this](uint32_t i) {
        const TweenNode& n = At(i);
        return n.state != TweenNodeState::Live || n.parent != kNoTweenNode;
    });
}

// Closes a ++depth_. Batches nest when a callback completes or kills other tweens, and the
// outermost one does the compaction.
void TweenSystem::EndBatch() {
    if (--depth_ == 0) Compact();
}

// Tells nothing about a node made without a target, so callers test hasTarget first.
bool TweenSystem::TargetAlive(const TweenNode& n) const {
    return HandleTable::Resolve(n.target) != nullptr;
}

// To be called on a live node. After a kill the generation is already the one the slot's next
// tween will have, and the handle would match that tween.
Tween TweenSystem::HandleOf(uint32_t index) const {
    return Tween(const_cast<TweenSystem*>(this), index, At(index).generation);
}

// ---- making tweens ----

uint32_t TweenSystem::NewNode(TweenKind kind, const Referenceable* target, const TweenSettings& s,
                              bool topLevel) {
    const uint32_t index = Allocate();
    TweenNode& n = At(index);
    n.kind = kind;
    // Kept beside the handle to tell a node that never had a target from one whose target has been
    // destroyed; only the second is ended for it.
    n.hasTarget = target != nullptr;
    n.target = target ? target->handle() : Handle{};
    CopySettings(n.settings, s, true);
    // A node made directly as a part stays out of roots_, as its sequence drives it.
    if (topLevel) roots_.push_back(index);
    return index;
}

Tween TweenSystem::MakeValue(TweenProperty property, const Referenceable* target, const TweenSettings& s) {
    const uint32_t index = NewNode(TweenKind::Value, target, s, true);
    At(index).property = property;
    return HandleOf(index);
}

// The target is the GameObject and not the Transform, so the by-target calls must be given the
// game object. Start and Apply get back to the transform through it.
Tween TweenSystem::MakeTransform(TweenProperty property, Transform& t, const Vec3* start, const Vec3& end,
                                 const TweenSettings& s) {
    Tween tween = MakeValue(property, &t.gameObject(), s);
    TweenNode& n = At(tween.index_);
    n.hasStart = start != nullptr;
    switch (property) {
        case TweenProperty::Rotation:
        case TweenProperty::LocalRotation:
            n.qTo = EulerToQuat(end);
            if (start) n.qFrom = EulerToQuat(*start);
            break;
        // The change stays in Euler angles because a quaternion would lose whole turns: two full
        // turns would become no turn at all.
        case TweenProperty::LocalRotationAdd:
            n.to = Vec4(end, 0);  // the Euler change
            if (start) n.qFrom = EulerToQuat(*start);
            break;
        default:
            n.to = Vec4(end, 0);
            if (start) n.from = Vec4(*start, 0);
    }
    return tween;
}

// Without a start value the tween begins from where the object is when the start delay ends, not
// from where it is at this call. The other overloads without a start work the same way.
Tween TweenSystem::Move(Transform& t, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::Position, t, nullptr, end, s);
}
Tween TweenSystem::Move(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::Position, t, &start, end, s);
}
Tween TweenSystem::LocalMove(Transform& t, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalPosition, t, nullptr, end, s);
}
Tween TweenSystem::LocalMove(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalPosition, t, &start, end, s);
}
// Goes the shortest way round to the end rotation. For a set direction, or for more than half a
// turn, use LocalRotateBy.
Tween TweenSystem::Rotate(Transform& t, const Vec3& endEuler, const TweenSettings& s) {
    return MakeTransform(TweenProperty::Rotation, t, nullptr, endEuler, s);
}
Tween TweenSystem::Rotate(Transform& t, const Vec3& startEuler, const Vec3& endEuler,
                          const TweenSettings& s) {
    return MakeTransform(TweenProperty::Rotation, t, &startEuler, endEuler, s);
}
Tween TweenSystem::LocalRotate(Transform& t, const Vec3& endEuler, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalRotation, t, nullptr, endEuler, s);
}
Tween TweenSystem::LocalRotate(Transform& t, const Vec3& startEuler, const Vec3& endEuler,
                               const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalRotation, t, &startEuler, endEuler, s);
}
// Turns by the given angles without shortening them, and keeps changes that other code makes to
// the local rotation meanwhile.
Tween TweenSystem::LocalRotateBy(Transform& t, const Vec3& deltaEuler, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalRotationAdd, t, nullptr, deltaEuler, s);
}
Tween TweenSystem::LocalRotateBy(Transform& t, const Vec3& startEuler, const Vec3& deltaEuler,
                                 const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalRotationAdd, t, &startEuler, deltaEuler, s);
}
Tween TweenSystem::Scale(Transform& t, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalScale, t, nullptr, end, s);
}
Tween TweenSystem::Scale(Transform& t, const Vec3& start, const Vec3& end, const TweenSettings& s) {
    return MakeTransform(TweenProperty::LocalScale, t, &start, end, s);
}

// The value sits in the x component whatever the axis, and `axis` serves as the index into the
// position. The other two components are left as found, so tweens on different axes can move one
// object together.
Tween TweenSystem::MoveAxis(Transform& t, Axis axis, float end, const TweenSettings& s) {
    Tween tween = MakeValue(TweenProperty::PositionAxis, &t.gameObject(), s);
    TweenNode& n = At(tween.index_);
    n.axis = static_cast<uint8_t>(axis);
    n.to.x = end;
    return tween;
}
Tween TweenSystem::MoveAxis(Transform& t, Axis axis, float start, float end, const TweenSettings& s) {
    // Adding the start afterwards is early enough, since nothing is evaluated before the next
    // update.
    Tween tween = MoveAxis(t, axis, end, s);
    TweenNode& n = At(tween.index_);
    n.from.x = start;
    n.hasStart = true;
    return tween;
}

Tween TweenSystem::Animate(Transform& t, TransformProperty property, std::optional<Vec3> start,
                           const Vec3& end, const TweenSettings& s) {
    // Points into the parameter, which is enough because MakeTransform copies the value before it
    // returns.
    const Vec3* from = start ? &*start : nullptr;
    switch (property) {
        case TransformProperty::Position:
            return MakeTransform(TweenProperty::Position, t, from, end, s);
        case TransformProperty::LocalPosition:
            return MakeTransform(TweenProperty::LocalPosition, t, from, end, s);
        case TransformProperty::Rotation:
            return MakeTransform(TweenProperty::Rotation, t, from, end, s);
        case TransformProperty::LocalRotation:
            return MakeTransform(TweenProperty::LocalRotation, t, from, end, s);
        case TransformProperty::LocalScale:
            return MakeTransform(TweenProperty::LocalScale, t, from, end, s);
    }
    return {};
}

// The start is always given, as there is nothing to read it from. The target may be null; such a
// tween runs until it ends, is killed or a scene unloads.
Tween TweenSystem::Value(const Referenceable* target, float start, float end, const TweenSettings& s,
                         std::function<void(float)> apply) {
    Tween tween = MakeValue(TweenProperty::Float, target, s);
    TweenNode& n = At(tween.index_);
    n.hasStart = true;
    n.from.x = start;
    n.to.x = end;
    n.applyFloat = std::move(apply);
    return tween;
}

Tween TweenSystem::ColorValue(const Referenceable* target, const Color& start, const Color& end,
                              const TweenSettings& s, std::function<void(const Color&)> apply) {
    Tween tween = MakeValue(TweenProperty::Color, target, s);
    TweenNode& n = At(tween.index_);
    n.hasStart = true;
    n.from = ColorToVec4(start);
    n.to = ColorToVec4(end);
    n.applyColor = std::move(apply);
    return tween;
}

// The wait is the node's duration and the function its OnComplete, so it runs when the clock
// reaches `seconds`. With 0 or less that is the next update, not this call.
Tween TweenSystem::DelayedCall(float seconds, std::function<void()> fn, bool ignoreTimeScale,
                               const Referenceable* target) {
    TweenSettings s(seconds, Ease::Linear);
    s.unscaledTime = ignoreTimeScale;
    const uint32_t index = NewNode(TweenKind::Call, target, s, true);
    At(index).onComplete = std::move(fn);
    return HandleOf(index);
}

// ---- sequences ----

Sequence TweenSystem::NewSequence() {
    // Linear makes the playhead move at the speed of the clock. The duration given here is not
    // used; it comes from the parts.
    const uint32_t index = NewNode(TweenKind::Sequence, nullptr, TweenSettings(0.0f, Ease::Linear), true);
    return Sequence(this, index, At(index).generation);
}

// A dead handle, or one that is not a sequence, gives null silently; only a sequence that is
// closed to additions is logged.
TweenNode* TweenSystem::OpenSequence(const Sequence& seq, const char* what) {
    TweenNode* s = Live(seq.index_, seq.generation_);
    if (!s || s->kind != TweenKind::Sequence) return nullptr;
    // From its first update on, the parts are sorted and PlayParts may be holding a reference to
    // the list, so it must not grow.
    if (s->advanced || s->parent != kNoTweenNode) {
        Log::Write(std::string("tween: a sequence that has started or is nested takes no more parts; the ") +
                   what + " is ignored");
        return nullptr;
    }
    return s;
}

void TweenSystem::PlacePart(uint32_t seqIndex, uint32_t partIndex, Placement placement, double time) {
    TweenNode& s = At(seqIndex);
    TweenNode& p = At(partIndex);
    // By default a part goes at the current end. After parts of 2 s and 3 s the duration is 5;
    // joining one of 4 s starts it at 2, with the second part, and the duration becomes 6.
    double at = s.seqDuration;
    if (placement == Placement::Join) at = s.seqLastStart;
    if (placement == Placement::Insert) at = std::max(0.0, time);
    // From here on Pass leaves the part alone, even while its index is still in roots_.
    p.parent = seqIndex;
    // The inner lengths must be up to date before the total of this sequence is taken.
    if (p.kind == TweenKind::Sequence) Layout(partIndex);
    const double length = TotalLength(p);
    SequenceEntry e;
    e.node = partIndex;
    e.at = at;
    e.length = length;
    s.entries.push_back(e);
    // A part that was inserted also becomes the one the next Join starts with.
    s.seqLastStart = at;
    s.seqDuration = std::max(s.seqDuration, at + length);
}

void TweenSystem::AddPart(const Sequence& seq, const Tween& part, Placement placement, double time) {
    TweenNode* s = OpenSequence(seq, "tween");
    if (!s) return;
    // An index means something only within its own system, so the systems are compared before the
    // lookup.
    TweenNode* p = part.system_.handle() == handle() ? Live(part.index_, part.generation_) : nullptr;
    if (!p) {
        Log::Write("tween: an inactive tween, or one of another world, cannot be added to a sequence");
        return;
    }
    // Longer loops cannot arise: a sequence that is already nested takes no more parts.
    if (p == s) {
        Log::Write("tween: a sequence cannot contain itself");
        return;
    }
    if (p->parent != kNoTweenNode || p->advanced) {
        Log::Write("tween: a tween that is already playing or nested cannot be added to a sequence");
        return;
    }
    // An infinite length would put the end of the sequence, and each part appended later, out of
    // reach.
    if (CycleCount(*p) < 0) {
        Log::Write("tween: an endless tween plays one cycle inside a sequence");
        p->settings.cycles = 1;
    }
    PlacePart(seq.index_, part.index_, placement, time);
}

// Needs no node: it only moves the end. With 2 s of parts and an interval of 1 s, the next
// appended part starts at 3 and a joined one at 2, together with the interval.
void TweenSystem::AddInterval(const Sequence& seq, double seconds) {
    TweenNode* s = OpenSequence(seq, "interval");
    if (!s) return;
    s->seqLastStart = s->seqDuration;
    s->seqDuration += std::max(0.0, seconds);
}

void TweenSystem::AddCallback(const Sequence& seq, std::function<void()> fn, Placement placement,
                              double time) {
    // Checked before the node is made, since a refused node would belong to no sequence and not be
    // in roots_ either.
    if (!OpenSequence(seq, "callback")) return;
    const uint32_t index = NewNode(TweenKind::Call, nullptr, TweenSettings(0.0f, Ease::Linear), false);
    At(index).onComplete = std::move(fn);
    PlacePart(seq.index_, index, placement, time);
}

// Runs again at the first update because the timing of parts may have changed since they were
// added. Start times stay as they were placed and only lengths are refreshed.
void TweenSystem::Layout(uint32_t index) {
    TweenNode& s = At(index);
    // Starts from the known duration, so an interval at the end is kept. A part that got longer
    // can extend the sequence, but one that got shorter does not shrink it.
    double duration = s.seqDuration;
    for (SequenceEntry& e : s.entries) {
        TweenNode& p = At(e.node);
        if (p.kind == TweenKind::Sequence) Layout(e.node);
        e.length = TotalLength(p);
        duration = std::max(duration, e.at + e.length);
    }
    s.seqDuration = duration;
    // Insertion sort by start time: stable and without allocation.
    auto& v = s.entries;
    for (size_t i = 1; i < v.size(); ++i) {
        const SequenceEntry e = v[i];
        size_t j = i;
        // Strictly greater, so parts with equal starts stay in the order they were added; that
        // order decides which of them writes last.
        while (j > 0 && v[j - 1].at > e.at) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = e;
    }
}

// A start delay of 0.5, three cycles of 2 and an end delay of 1 give 7.5 seconds.
double TweenSystem::TotalLength(const TweenNode& n) const {
    const double d = CycleLength(n);
    const int64_t cycles = CycleCount(n);
    const double delays = static_cast<double>(n.settings.startDelay) + n.settings.endDelay;
    // Endless cycles of no length count as just the delays; with an infinite total such a tween
    // would never finish.
    if (cycles < 0) return d > 0 ? kInfinity : delays;
    return delays + static_cast<double>(cycles) * d;
}

// ---- control ----

void TweenSystem::CompleteNode(uint32_t index) {
    TweenNode& n = At(index);
    if (n.state != TweenNodeState::Live || n.parent != kNoTweenNode) return;
    // It is being evaluated or is in a callback further up the stack. The request is noted and
    // Advance carries it out once the callback has returned.
    if (n.busy) {
        n.completeAsked = true;
        return;
    }
    if (n.hasTarget && !TargetAlive(n)) {
        KillNode(index);
        return;
    }
    // Keeps this slot from being reused while the callbacks below run.
    ++depth_;
    // A sequence completed before its first update has not been laid out yet.
    if (n.kind == TweenKind::Sequence && !n.advanced) Layout(index);
    n.advanced = true;
    // An endless tween gets an end by fixing its cycle count. With cycles of 2 s and 5 s run,
    // floor(2.5) + 1 makes 3 cycles, so it ends at 6 s; still in its start delay, it gets 1.
    if (CycleCount(n) < 0) {
        const double d = CycleLength(n);
        const double local = std::max(0.0, n.elapsed - n.settings.startDelay);
        n.endCycles = d > 0 ? static_cast<int64_t>(std::floor(local / d)) + 1 : 1;
    }
    n.busy = true;
    const bool wrote = Evaluate(index, TotalLength(n), 0);
    // Writing the value or running OnUpdate may have killed the tween, so its state is tested
    // again before each next step.
    if (IsLive(index) && wrote) RunCallback(index, false);
    if (IsLive(index)) Finish(index);
    EndBatch();
}

void TweenSystem::Finish(uint32_t index) {
    At(index).busy = true;  // a Complete() from its own OnComplete has nothing left to do
    // Runs while the node is still live, so its handle reads as active inside OnComplete. If the
    // callback kills the tween itself, the KillNode after it finds nothing to do.
    RunCallback(index, true);
    KillNode(index);
}

int TweenSystem::Kill(const Referenceable* target, bool complete) {
    // Null matches nothing; it does not stand for the tweens without a target.
    if (!target) return 0;
    const Handle h = target->handle();
    int count = 0;
    // The batch keeps the positions in roots_ fixed while OnComplete callbacks run. They can
    // append to roots_ and make it reallocate, hence a loop by index up to the size at the start.
    ++depth_;
    const size_t n = roots_.size();
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = roots_[i];
        const TweenNode& node = At(index);
        if (node.state != TweenNodeState::Live || node.parent != kNoTweenNode || !node.hasTarget ||
            !(node.target == h))
            continue;
        // Counts the tweens matched, including one that is busy and will complete only after its
        // callback.
        ++count;
        if (complete)
            CompleteNode(index);
        else
            KillNode(index);
    }
    EndBatch();
    return count;
}

// No callback runs in here, so a plain walk without a batch will do. The result also counts tweens
// that were already in the wanted state.
int TweenSystem::SetPaused(const Referenceable* target, bool paused) {
    if (!target) return 0;
    const Handle h = target->handle();
    int count = 0;
    for (uint32_t index : roots_) {
        TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode && node.hasTarget &&
            node.target == h) {
            node.paused = paused;
            ++count;
        }
    }
    return count;
}

int TweenSystem::Pause(const Referenceable* target) { return SetPaused(target, true); }

int TweenSystem::Play(const Referenceable* target) { return SetPaused(target, false); }

int TweenSystem::Complete(const Referenceable* target) {
    return Kill(target, true);
}

int TweenSystem::KillAll(bool complete) {
    if (complete) return CompleteAll();
    int count = 0;
    // KillNode adds to dead_ but leaves roots_ alone, so the walk stays valid.
    for (uint32_t index : roots_) {
        const TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode) {
            KillNode(index);
            ++count;
        }
    }
    // Inside a callback the batch further up compacts instead.
    if (depth_ == 0) Compact();
    return count;
}

// Acts on the tweens that exist now; those made later start unpaused.
int TweenSystem::PauseAll() {
    int count = 0;
    for (uint32_t index : roots_) {
        TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode) {
            node.paused = true;
            ++count;
        }
    }
    return count;
}

int TweenSystem::PlayAll() {
    int count = 0;
    for (uint32_t index : roots_) {
        TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode) {
            node.paused = false;
            ++count;
        }
    }
    return count;
}

int TweenSystem::CompleteAll() {
    int count = 0;
    ++depth_;
    const size_t n = roots_.size();  // tweens started by the OnComplete calls are not completed
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = roots_[i];
        const TweenNode& node = At(index);
        // Tested at each turn, because the callbacks of earlier tweens may have killed or nested
        // this one.
        if (node.state != TweenNodeState::Live || node.parent != kNoTweenNode) continue;
        ++count;
        CompleteNode(index);
    }
    EndBatch();
    return count;
}

// Paused tweens count. A part inside a sequence does not, even if it moves this target; only
// top-level nodes are looked at.
bool TweenSystem::IsTweening(const Referenceable* target) const {
    if (!target) return false;
    const Handle h = target->handle();
    for (uint32_t index : roots_) {
        const TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode && node.hasTarget &&
            node.target == h)
            return true;
    }
    return false;
}

// The size of roots_ would be too high, as killed and nested nodes stay listed until the next
// compaction. A sequence counts as one.
size_t TweenSystem::ActiveCount() const {
    size_t count = 0;
    for (uint32_t index : roots_) {
        const TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode) ++count;
    }
    return count;
}

// ---- updates ----

void TweenSystem::LateUpdate(World& world) {
    Update(world.time().deltaTime, world.time().realDeltaTime);
}

void TweenSystem::AfterFixedStep(World&, float dt) {
    UpdateFixed(dt);
}

// Tweens with a target are left to end when that target is destroyed. A sequence is judged by its
// own target, not by those of its parts.
void TweenSystem::SceneUnloading(World&) {
    for (uint32_t index : roots_) {
        const TweenNode& node = At(index);
        if (node.state == TweenNodeState::Live && node.parent == kNoTweenNode && !node.hasTarget)
            KillNode(index);
    }
    if (depth_ == 0) Compact();
}

void TweenSystem::Update(float deltaTime, float realDeltaTime) {
    Pass(false, deltaTime, realDeltaTime);
}

// A physics step has only one step time, so unscaledTime makes no difference to tweens with fixed
// timing.
void TweenSystem::UpdateFixed(float dt) {
    Pass(true, dt, dt);
}

void TweenSystem::Pass(bool fixed, float deltaTime, float realDeltaTime) {
    ++depth_;
    const size_t n = roots_.size();  // tweens started during the pass wait for the next one
    for (size_t i = 0; i < n; ++i) {
        const uint32_t index = roots_[i];
        const TweenNode& node = At(index);
        // Read at each turn, so a tween that an earlier callback paused or killed is already left
        // out in this same pass.
        if (node.state != TweenNodeState::Live || node.parent != kNoTweenNode || node.paused ||
            node.settings.fixedTiming != fixed)
            continue;
        const float dt = fixed || !node.settings.unscaledTime ? deltaTime : realDeltaTime;
        Advance(index, dt);
    }
    EndBatch();
}

void TweenSystem::Advance(uint32_t index, double dt) {
    TweenNode& n = At(index);
    if (n.hasTarget && !TargetAlive(n)) {
        KillNode(index);  // quietly: no callbacks on a destroyed target
        return;
    }
    // The last chance to take up changed part timing before anything is evaluated.
    if (n.kind == TweenKind::Sequence && !n.advanced) Layout(index);
    // Set even while the start delay is running, so a sequence closes to new parts at its first
    // update.
    n.advanced = true;
    const double total = TotalLength(n);
    double t = n.elapsed + dt;
    // With a total of 1, a clock of 0.9999995 already counts as finished. An endless total is
    // infinite and is never reached.
    const bool finish = t + kTimeEpsilon >= total;
    // Lands exactly on the end, so the final value is exact; time beyond it is dropped.
    if (finish) t = total;
    n.busy = true;
    const bool wrote = Evaluate(index, t, 0);
    // The function that takes the value may itself have killed the tween.
    if (!IsLive(index)) return;
    if (wrote) RunCallback(index, false);
    if (!IsLive(index)) return;
    TweenNode& m = At(index);
    // Must be cleared before CompleteNode below, which would otherwise only note the request
    // again.
    m.busy = false;
    // A Complete() asked for during this update needs no handling here, as the end value is
    // already written.
    if (finish) {
        Finish(index);
    } else if (m.completeAsked) {
        m.completeAsked = false;
        CompleteNode(index);
    }
}

void TweenSystem::RunCallback(uint32_t index, bool complete) {
    TweenNode& n = At(index);
    std::function<void()>& slot = complete ? n.onComplete : n.onUpdate;
    if (!slot) return;
    // Run a moved-out copy: the callback may replace its own slot or kill its own tween.
    const uint32_t generation = n.generation;
    std::function<void()> fn = std::move(slot);
    // Emptied on purpose, since a moved-from function may still hold something. That way a filled
    // slot after the call means the callback set a new one.
    slot = nullptr;
    fn();
    TweenNode& m = At(index);
    std::function<void()>& after = complete ? m.onComplete : m.onUpdate;
    // Goes back only if the same tween is still live and has no replacement. OnUpdate needs this
    // for the next update, and OnComplete for parts that a repeating sequence plays again.
    if (m.state == TweenNodeState::Live && m.generation == generation && !after) after = std::move(fn);
}

// ---- evaluation ----

void TweenSystem::Start(TweenNode& n) {
    // Stays set for the life of the node, so later cycles and rewinds use the start value read the
    // first time.
    n.started = true;
    if (n.kind != TweenKind::Value) return;
    Referenceable* target = HandleTable::Resolve(n.target);
    if (IsTransformProperty(n.property)) {
        Transform& t = static_cast<GameObject*>(target)->transform();
        // Reading the start this late lets a part of a sequence begin from where the parts before
        // it left the object.
        switch (n.property) {
            case TweenProperty::Position:
                if (!n.hasStart) n.from = Vec4(t.position(), 0);
                break;
            case TweenProperty::LocalPosition:
                if (!n.hasStart) n.from = Vec4(t.localPosition(), 0);
                break;
            case TweenProperty::LocalScale:
                if (!n.hasStart) n.from = Vec4(t.localScale(), 0);
                break;
            case TweenProperty::Rotation:
                if (!n.hasStart) n.qFrom = t.rotation();
                // Worked out once here, since it needs the start rotation; Turn then only scales
                // the angle.
                ShortestTurn(n.qFrom, n.qTo, n.turnAxis, n.turnAngle);
                break;
            case TweenProperty::LocalRotation:
                if (!n.hasStart) n.qFrom = t.localRotation();
                ShortestTurn(n.qFrom, n.qTo, n.turnAxis, n.turnAngle);
                break;
            case TweenProperty::LocalRotationAdd:
                if (!n.hasStart) n.qFrom = t.localRotation();
                n.firstApply = true;
                break;
            case TweenProperty::PositionAxis:
                if (!n.hasStart) n.from.x = t.position()[n.axis];
                break;
            default:
                break;
        }
    } else if (n.property == TweenProperty::TargetColor) {
        if (!n.hasStart && target && n.readColor) n.from = ColorToVec4(n.readColor(target));
    }
}

void TweenSystem::Apply(TweenNode& n, float u) {
    Referenceable* target = HandleTable::Resolve(n.target);
    if (IsTransformProperty(n.property)) {
        if (!target) return;
        Transform& t = static_cast<GameObject*>(target)->transform();
        switch (n.property) {
            case TweenProperty::Position:
                t.SetPosition(Vec3(Mix(n.from, n.to, u)));
                break;
            case TweenProperty::LocalPosition:
                t.SetLocalPosition(Vec3(Mix(n.from, n.to, u)));
                break;
            case TweenProperty::LocalScale:
                t.SetLocalScale(Vec3(Mix(n.from, n.to, u)));
                break;
            case TweenProperty::Rotation:
                t.SetRotation(Turn(n, u));
                break;
            case TweenProperty::LocalRotation:
                t.SetLocalRotation(Turn(n, u));
                break;
            // Each write is qFrom turned by u * delta. If the rotation is no longer what was
            // written last, a new qFrom is made by taking our own part off it: with a delta of 90
            // about one axis and progress going from 0.5 to 0.6, 45 is removed and 54 applied, a
            // net step of 9 on top of the foreign change.
            case TweenProperty::LocalRotationAdd: {
                const Vec3 delta(n.to);
                const Quat current = t.localRotation();
                // Unchanged since our last write: rebuild from the start, exactly. Changed by someone
                // else: keep their change and apply only our own step on top of it.
                if (!n.firstApply && !(current == n.qWritten))
                    n.qFrom = current * glm::inverse(EulerToQuat(n.lastProgress * delta));
                t.SetLocalRotation(n.qFrom * EulerToQuat(u * delta));
                // Read back and not taken from the line above, so the next comparison is against
                // what the transform itself returns.
                n.qWritten = t.localRotation();
                n.lastProgress = u;
                n.firstApply = false;
                break;
            }
            case TweenProperty::PositionAxis: {
                Vec3 p = t.position();
                p[n.axis] = Mix(n.from.x, n.to.x, u);
                t.SetPosition(p);
                break;
            }
            default:
                break;
        }
        return;
    }
    switch (n.property) {
        case TweenProperty::TargetColor:
            if (target && n.writeColor) n.writeColor(target, Vec4ToColor(Mix(n.from, n.to, u)));
            break;
        // This function may do anything, even kill its own tween. The node and the function stay
        // in place until the batch ends, and the callers test IsLive afterwards.
        case TweenProperty::Float:
            if (n.applyFloat) n.applyFloat(Mix(n.from.x, n.to.x, u));
            break;
        case TweenProperty::Color:
            if (n.applyColor) n.applyColor(Vec4ToColor(Mix(n.from, n.to, u)));
            break;
        default:
            break;
    }
}

// Returns whether a value was written, which decides if OnUpdate runs. extraRuns is the number of
// earlier plays by incremental parent sequences, by which the value is shifted.
bool TweenSystem::Evaluate(uint32_t index, double tau, int64_t extraRuns) {
    TweenNode& n = At(index);
    // Stored before the early returns, so the clock also moves during the start delay and for
    // delayed calls.
    n.elapsed = tau;
    // A call has no value to write; its function runs as OnComplete when the end is reached.
    if (n.kind == TweenKind::Call) return false;
    if (!n.started) {
        if (tau + kTimeEpsilon < n.settings.startDelay) return false;
        Start(n);
    }
    const double d = CycleLength(n);
    const int64_t cycles = CycleCount(n);
    const double local = std::max(0.0, tau - n.settings.startDelay);
    int64_t c;
    double p;
    // Without length there is nothing to divide by: the value goes straight to the end of the last
    // cycle.
    if (d <= 0) {
        c = cycles > 0 ? cycles - 1 : 0;
        p = 1;
    } else if (cycles > 0 && local + kTimeEpsilon >= static_cast<double>(cycles) * d) {
        c = cycles - 1;  // the end (or the end delay): exactly the last cycle's end
        p = 1;
    } else {
        // With cycles of 2 s and 3.5 s run, q is 1.75: cycle 1 at 0.75. In BackAndForth that cycle
        // is reversed and x becomes 0.25. An exact end would land at 0 of the next cycle, which is
        // why the branch above takes it first.
        const double q = local / d;
        c = static_cast<int64_t>(std::floor(q));
        p = q - static_cast<double>(c);
    }
    const bool reversed = n.settings.cycleMode == CycleMode::BackAndForth && (c % 2) == 1;
    const double x = reversed ? 1 - p : p;
    if (n.kind == TweenKind::Sequence) {
        // Linear stays in double precision, while the path through EaseOf narrows to float.
        const double seqTime = n.settings.ease == Ease::Linear ? x * d : EaseOf(n, static_cast<float>(x)) * d;
        return EvaluateSequence(index, c, seqTime, extraRuns);
    }
    double u = EaseOf(n, static_cast<float>(x));
    // From 0 to 10 with a linear ease, halfway through cycle 2, u is 2.5 and the value 25.
    if (n.settings.cycleMode == CycleMode::Incremental) u += static_cast<double>(c);
    if (extraRuns != 0) u += static_cast<double>(extraRuns * RunAdvance(n));
    Apply(n, static_cast<float>(u));
    return true;
}

bool TweenSystem::EvaluateSequence(uint32_t index, int64_t c, double seqTime, int64_t extraRuns) {
    TweenNode& s = At(index);
    // How far earlier plays by the parents have already moved the parts; this sequence's own
    // incremental cycles are added on top.
    const int64_t base = extraRuns * RunAdvance(s);
    const bool incremental = s.settings.cycleMode == CycleMode::Incremental;
    // The old cycle is played to its end first, so its parts get their end values and OnComplete
    // even if no update fell there. A step across several cycles goes straight from the one being
    // left to c.
    if (s.lastCycle >= 0 && c != s.lastCycle) {
        // Finish the cycle being left, then enter the new one from its start.
        const bool wasReversed = s.settings.cycleMode == CycleMode::BackAndForth && (s.lastCycle % 2) == 1;
        if (!PlayParts(index, wasReversed ? 0.0 : s.seqDuration, base + (incremental ? s.lastCycle : 0)))
            return false;
        // BackAndForth carries on from the point where it turned, so its parts keep their state.
        if (s.settings.cycleMode != CycleMode::BackAndForth) RewindParts(index);
    }
    // Set after the rewind, which puts lastCycle back to -1.
    s.lastCycle = c;
    // A sequence killed during this play still returns true; the callers test IsLive themselves.
    PlayParts(index, seqTime, base + (incremental ? c : 0));
    return true;
}

// Writes no values. It only forgets where each part was, so the next play evaluates it afresh and
// its OnComplete can run again. Nested sequences start over at their first cycle.
void TweenSystem::RewindParts(uint32_t index) {
    TweenNode& s = At(index);
    s.lastCycle = -1;
    for (SequenceEntry& e : s.entries) {
        e.seen = false;
        if (At(e.node).kind == TweenKind::Sequence) RewindParts(e.node);
    }
}

bool TweenSystem::PlayParts(uint32_t index, double seqTime, int64_t extraRuns) {
    // `entries` does not change while the sequence plays (no additions once started), and nodes have
    // stable addresses, so the reference survives callbacks.
    std::vector<SequenceEntry>& entries = At(index).entries;
    const size_t count = entries.size();
    // 1. Parts still ahead of the playhead: back to their start values, farthest first.
    for (size_t k = count; k-- > 0;) {
        SequenceEntry& e = entries[k];
        const double local = seqTime - e.at;
        if (local >= -kTimeEpsilon) continue;
        // A part that has not started has changed nothing yet, and one last seen at or before its
        // start is already back there; both are only noted.
        if (!At(e.node).started || (e.seen && e.last <= 0)) {
            e.last = local;
            e.seen = true;
            continue;
        }
        if (!PlayPart(index, k, local, extraRuns)) return false;
    }
    // 2. Parts the playhead has passed: at their end values, earliest first.
    for (size_t k = 0; k < count; ++k) {
        SequenceEntry& e = entries[k];
        const double local = seqTime - e.at;
        if (local < e.length - kTimeEpsilon) continue;
        // Already at its end: writing again would overwrite what later parts have done to the same
        // property.
        if (e.seen && e.last >= e.length - kTimeEpsilon) {
            e.last = local;
            continue;
        }
        if (!PlayPart(index, k, local, extraRuns)) return false;
    }
    // 3. Parts under the playhead.
    for (size_t k = 0; k < count; ++k) {
        const SequenceEntry& e = entries[k];
        const double local = seqTime - e.at;
        // Runs from the start up to but not including the end. A part of no length is therefore
        // never handled here but in step 2, as soon as its start is reached.
        if (local < -kTimeEpsilon || local >= e.length - kTimeEpsilon) continue;
        if (!PlayPart(index, k, local, extraRuns)) return false;
    }
    return true;
}

// Returns false only when the sequence itself is no longer live, which makes PlayParts stop at
// once.
bool TweenSystem::PlayPart(uint32_t seqIndex, size_t k, double local, int64_t extraRuns) {
    SequenceEntry& e = At(seqIndex).entries[k];
    const uint32_t part = e.node;
    const double length = e.length;
    // Taken before `last` is overwritten. OnComplete runs when the part arrives at its end, not on
    // each update after that.
    const bool wasAtEnd = e.seen && e.last >= length - kTimeEpsilon;
    e.last = local;
    e.seen = true;
    TweenNode& p = At(part);
    // A part that is dead on its own does not stop the rest of the sequence.
    if (p.state != TweenNodeState::Live) return IsLive(seqIndex);
    if (p.hasTarget && !TargetAlive(p)) return true;  // its target is gone: the part is skipped quietly
    const double clamped = std::clamp(local, 0.0, length);
    const bool atEnd = local >= length - kTimeEpsilon;
    // At the end the exact length is passed, so the part writes its exact end value. A part still
    // ahead gets 0, its start.
    const bool wrote = Evaluate(part, atEnd ? length : clamped, extraRuns);
    if (!IsLive(seqIndex)) return false;
    if (wrote) RunCallback(part, false);
    if (!IsLive(seqIndex)) return false;
    // After a rewind, or when the playhead has gone back and comes forward again, the part arrives
    // anew and this runs again.
    if (atEnd && !wasAtEnd) RunCallback(part, true);
    return IsLive(seqIndex);
}

}  // namespace tether

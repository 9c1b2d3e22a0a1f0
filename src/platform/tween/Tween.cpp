/*
 * Implements the handles through which callers set up and control tweens that live in a
 * TweenSystem. A handle holds a system reference, an index and a generation, and its methods look
 * the node up again through Node() on each call. When no live node is found, setters and controls
 * do nothing and queries give false or zero, so a handle may outlive its tween. Setters write
 * straight into the node and return the handle for chaining, while the Sequence methods pass their
 * parts to the system, which places them on the timeline.
 */
#include "platform/tween/Tween.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/tween/Sequence.h"
#include "platform/tween/TweenNode.h"
#include "platform/tween/TweenSystem.h"

namespace tether {

Tween::Tween(TweenSystem* system, uint32_t index, uint32_t generation)
    : system_(system), index_(index), generation_(generation) {}

TweenSystem* Tween::System() const {
    return system_.Get();
}

// Null when the system is gone or has no live node for this index and generation. Look it up
// afresh rather than keeping the pointer across calls.
TweenNode* Tween::Node() const {
    TweenSystem* s = system_.Get();
    return s ? s->Live(index_, generation_) : nullptr;
}

bool Tween::IsActive() const {
    return Node() != nullptr;
}

bool Tween::IsPlaying() const {
    const TweenNode* n = Node();
    if (!n) return false;
    TweenSystem* s = System();
    // A pause anywhere up the chain stops the tween, so each parent is checked up to the top
    // level: a tween two sequences deep reads as not playing when the outer one is paused.
    while (true) {
        if (n->paused) return false;
        if (n->parent == kNoTweenNode) return true;
        n = &s->At(n->parent);
    }
}

bool Tween::IsSequence() const {
    const TweenNode* n = Node();
    return n && n->kind == TweenKind::Sequence;
}

bool Tween::IsNested() const {
    const TweenNode* n = Node();
    return n && n->parent != kNoTweenNode;
}

double Tween::Elapsed() const {
    const TweenNode* n = Node();
    return n ? n->elapsed : 0.0;
}

double Tween::TotalDuration() const {
    TweenNode* n = Node();
    if (!n) return 0;
    TweenSystem* s = System();
    // Until a sequence first advances its parts may still change, so the layout is brought up to
    // date before it is measured.
    if (n->kind == TweenKind::Sequence && !n->advanced) s->Layout(index_);
    return s->TotalLength(*n);
}

// Values are stored as given; a strength or period of 0 or less is replaced by the default when
// the ease is evaluated. A curve set earlier stays stored.
Tween& Tween::SetEase(Ease ease, float strength, float period) {
    if (TweenNode* n = Node()) {
        n->settings.ease = ease;
        n->settings.strength = strength;
        n->settings.period = period;
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (TweenNode* n = Node()) {
        n->settings.ease = Ease::Custom;
        // The node sorts its own copy, so the caller's curve keeps its order and may be destroyed
        // afterwards.
        n->settings.curve.keys.assign(curve.keys.begin(), curve.keys.end());
        n->settings.curve.SortKeys();
    }
    return *this;
}

Tween& Tween::SetCycles(int32_t cycles, CycleMode mode) {
    if (TweenNode* n = Node()) {
        // A negative count means endless, which would leave the enclosing sequence without an end,
        // so a nested tween gets 1 instead.
        if (cycles < 0 && n->parent != kNoTweenNode) {
            Log::Write("tween: an endless tween plays one cycle inside a sequence");
            cycles = 1;
        }
        n->settings.cycles = cycles;
        n->settings.cycleMode = mode;
    }
    return *this;
}

Tween& Tween::SetStartDelay(float seconds) {
    // Negative delays become 0, and so does NaN, because std::max returns its first argument when
    // the comparison is false; keep 0.0f first.
    if (TweenNode* n = Node()) n->settings.startDelay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetEndDelay(float seconds) {
    if (TweenNode* n = Node()) n->settings.endDelay = std::max(0.0f, seconds);
    return *this;
}

Tween& Tween::SetUnscaledTime(bool unscaled) {
    if (TweenNode* n = Node()) n->settings.unscaledTime = unscaled;
    return *this;
}

Tween& Tween::SetFixedTiming(bool fixed) {
    if (TweenNode* n = Node()) n->settings.fixedTiming = fixed;
    return *this;
}

// Applies everything in `s` except its duration: the tween keeps the one it has.
Tween& Tween::SetTiming(const TweenSettings& s) {
    if (TweenNode* n = Node()) {
        const float duration = n->settings.duration;
        // Reduced here already, so that shared settings with endless cycles do not cause SetCycles
        // to log for a nested tween.
        const int32_t cycles = s.cycles < 0 && n->parent != kNoTweenNode ? 1 : s.cycles;
        SetEase(s.ease, s.strength, s.period);
        // The curve is copied only for Custom; for other eases the node's stored curve is left
        // alone.
        if (s.ease == Ease::Custom) SetEase(s.curve);
        SetCycles(cycles, s.cycleMode);
        SetStartDelay(s.startDelay);
        SetEndDelay(s.endDelay);
        n->settings.unscaledTime = s.unscaledTime;
        n->settings.fixedTiming = s.fixedTiming;
        n->settings.duration = duration;
    }
    return *this;
}

Tween& Tween::SetTarget(const Referenceable* target) {
    if (TweenNode* n = Node()) {
        // Among value tweens only Float and Color accept a target from outside; for the other
        // properties the target is the object being animated, so replacing it is refused.
        const bool ownTarget = n->kind == TweenKind::Value && n->property != TweenProperty::Float &&
                               n->property != TweenProperty::Color;
        if (ownTarget) {
            Log::Write("tween: a transform or material tween keeps its own target; SetTarget is ignored");
            return *this;
        }
        n->hasTarget = target != nullptr;
        // Keeps a handle, not the pointer. Passing null clears the target.
        n->target = target ? target->handle() : Handle{};
    }
    return *this;
}

// Replaces the earlier callback; an empty function removes it. OnComplete works the same way.
Tween& Tween::OnUpdate(std::function<void()> fn) {
    if (TweenNode* n = Node()) n->onUpdate = std::move(fn);
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> fn) {
    if (TweenNode* n = Node()) n->onComplete = std::move(fn);
    return *this;
}

// Ignored for a nested tween, whose playback belongs to its sequence; pause the outermost sequence
// instead. Play and Kill follow the same rule.
void Tween::Pause() {
    if (TweenNode* n = Node())
        if (n->parent == kNoTweenNode) n->paused = true;
}

void Tween::Play() {
    if (TweenNode* n = Node())
        if (n->parent == kNoTweenNode) n->paused = false;
}

void Tween::Kill(bool complete) {
    TweenNode* n = Node();
    if (!n || n->parent != kNoTweenNode) return;
    if (complete)
        System()->CompleteNode(index_);
    else
        System()->KillNode(index_);
}

// Unlike Kill(true), this passes a nested tween on to CompleteNode as well.
void Tween::Complete() {
    if (Node()) System()->CompleteNode(index_);
}

// ---- Sequence ----

Sequence& Sequence::Append(Tween tween) {
    // If the sequence is no longer live the call is dropped, and the given tween is left as it was
    // rather than being taken off the top level.
    if (TweenSystem* s = Node() ? System() : nullptr)
        s->AddPart(*this, tween, TweenSystem::Placement::Append, 0);
    return *this;
}

Sequence& Sequence::Join(Tween tween) {
    if (TweenSystem* s = Node() ? System() : nullptr)
        s->AddPart(*this, tween, TweenSystem::Placement::Join, 0);
    return *this;
}

Sequence& Sequence::Insert(float time, Tween tween) {
    if (TweenSystem* s = Node() ? System() : nullptr)
        s->AddPart(*this, tween, TweenSystem::Placement::Insert, time);
    return *this;
}

Sequence& Sequence::AppendInterval(float seconds) {
    if (TweenSystem* s = Node() ? System() : nullptr) s->AddInterval(*this, seconds);
    return *this;
}

Sequence& Sequence::AppendCallback(std::function<void()> fn) {
    // With no live sequence, `fn` is destroyed on return without being run.
    if (TweenSystem* s = Node() ? System() : nullptr)
        s->AddCallback(*this, std::move(fn), TweenSystem::Placement::Append, 0);
    return *this;
}

Sequence& Sequence::InsertCallback(float time, std::function<void()> fn) {
    if (TweenSystem* s = Node() ? System() : nullptr)
        s->AddCallback(*this, std::move(fn), TweenSystem::Placement::Insert, time);
    return *this;
}

// Reads the stored length of one cycle, without the layout step or the total that TotalDuration
// works out. A handle to another kind of tween gives 0.
double Sequence::Duration() const {
    const TweenNode* n = Node();
    return n && n->kind == TweenKind::Sequence ? n->seqDuration : 0.0;
}

}  // namespace tether

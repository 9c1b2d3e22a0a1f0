#include <gtest/gtest.h>

#include <memory>

#include "TweenTestUtil.h"
#include "platform/core/Log.h"

using namespace tether;
using namespace tether::tweentest;

namespace {

// Starts a tween from its first every-frame call, as game components do.
class Starter : public Component {
  public:
    static constexpr const char* kTypeName = "Starter";
    std::function<void(Starter&)> onFirstUpdate;

  protected:
    void OnUpdate() override {
        if (onFirstUpdate) {
            auto fn = std::move(onFirstUpdate);
            onFirstUpdate = nullptr;
            fn(*this);
        }
    }
};

using TransformTweenTest = TweenWorld;

// The key of a lock jumps onto its target: x and z glide linearly for 1.2 s while y rises for 0.6 s
// with out-quadratic ease and falls for 0.6 s with in-quadratic ease; checked on every frame.
TEST_F(TransformTweenTest, KeyJumpFollowsItsFormulasFrameByFrame) {
    const Vec3 start(1.0f, 0.5f, -2.0f), end(4.0f, 1.5f, 3.0f);
    const float duration = 1.2f, height = 3.0f;
    GameObject* key = world.CreateObject("Key");
    key->transform().SetPosition(start);
    Transform& t = key->transform();

    // The jump as the animation presets build it, with one hop.
    const float y0 = t.position().y, hop = duration / 2, peak = std::max(y0, end.y) + height;
    Sequence vertical = tweens.NewSequence();
    vertical.Append(tweens.MoveAxis(t, Axis::Y, peak, {hop, Ease::OutQuad}));
    vertical.Append(tweens.MoveAxis(t, Axis::Y, end.y, {hop, Ease::InQuad}));
    Sequence ground = tweens.NewSequence();
    ground.Append(tweens.MoveAxis(t, Axis::X, end.x, {duration, Ease::Linear}));
    ground.Join(tweens.MoveAxis(t, Axis::Z, end.z, {duration, Ease::Linear}));
    Sequence jump = tweens.NewSequence();
    jump.Append(ground).Join(vertical);
    int completions = 0;
    jump.OnComplete([&] { ++completions; });
    EXPECT_DOUBLE_EQ(jump.TotalDuration(), static_cast<double>(duration));

    int frames = 0;
    while (clock + 1e-6 < duration) {
        Frame();
        ++frames;
        const Vec3 p = PositionOf(key);
        if (clock + 1e-6 >= duration) break;
        const double s = clock / duration;
        EXPECT_NEAR(p.x, start.x + (end.x - start.x) * s, 1e-5) << "frame " << frames;
        EXPECT_NEAR(p.z, start.z + (end.z - start.z) * s, 1e-5) << "frame " << frames;
        const double y = clock < hop ? y0 + (peak - y0) * OutQuad(clock / hop)
                                     : peak + (end.y - peak) * InQuad((clock - hop) / hop);
        EXPECT_NEAR(p.y, y, 1e-5) << "frame " << frames << " clock " << clock;
        EXPECT_EQ(completions, 0);
    }
    EXPECT_EQ(frames, 72);
    EXPECT_EQ(PositionOf(key), end);  // the last update writes the exact end
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(jump.IsActive());
    Frame(3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(PositionOf(key), end);
}

// World poses are kept between reads: what a tween moves (a parent sliding and turning) shows in its
// children's world values and stamps on every frame it runs, and nothing changes once it has ended.
TEST_F(TransformTweenTest, ChildrenOfATweenedParentAreSeenWhereTheyAreEachFrame) {
    GameObject* door = world.CreateObject("Door");
    GameObject* panel = world.CreateObject("Panel", &door->transform());
    panel->transform().SetLocalPosition({1, 0, 0});
    tweens.LocalMove(door->transform(), {0, 0, 3}, {0.5f, Ease::Linear});
    tweens.LocalRotate(door->transform(), {0, 90, 0}, {0.5f, Ease::Linear});
    uint64_t stamp = panel->transform().worldStamp();
    int frames = 0;
    for (; frames < 60 && tweens.IsTweening(door->transform()); ++frames) {
        Frame();
        const Transform& d = door->transform();
        EXPECT_NE(panel->transform().worldStamp(), stamp) << "frame " << frames;
        stamp = panel->transform().worldStamp();
        const Vec3 expected = d.localPosition() + d.localRotation() * Vec3(1, 0, 0);
        EXPECT_LT(glm::length(panel->transform().position() - expected), 1e-5f) << "frame " << frames;
        EXPECT_EQ(panel->transform().localToWorldMatrix(),
                  d.localToWorldMatrix() * glm::translate(Mat4(1.0f), {1, 0, 0}));
    }
    EXPECT_EQ(frames, 30);
    Frame(5);
    EXPECT_EQ(panel->transform().worldStamp(), stamp) << "at rest once the tween ended";
    EXPECT_LT(glm::length(panel->transform().position() - Vec3(0, 0, 2)), 1e-5f);
}

// The completion rule: a 0.35 s tween made in a component's OnUpdate completes on the frame where its
// clock reaches 0.35 s (the 21st, counting the frame it was made in), writing the exact end value,
// with OnUpdate before OnComplete.
TEST_F(TransformTweenTest, TweenCompletesOnTheFrameItsClockReachesItsDuration) {
    GameObject* o = world.CreateObject("O");
    const Vec3 to(0.3f, -7.1f, 2.9f);
    Tween tween;
    uint64_t madeFrame = UINT64_MAX, doneFrame = UINT64_MAX;
    int updates = 0;
    o->AddComponent<Starter>()->onFirstUpdate = [&](Starter& s) {
        madeFrame = world.time().frameCount;
        tween = tweens.LocalMove(s.transform(), to, 0.35f);
        tween.OnUpdate([&] {
            ++updates;
            events.push_back("update");
        });
        tween.OnComplete([&] {
            doneFrame = world.time().frameCount;
            events.push_back("complete");
        });
    };
    double tweenClock = 0;
    int framesRun = 0;
    while (doneFrame == UINT64_MAX && framesRun < 40) {
        Frame();
        if (madeFrame == UINT64_MAX) continue;
        ++framesRun;  // the frame it was made in counts: its tween update came after the OnUpdate
        tweenClock += world.time().deltaTime;
        if (doneFrame != UINT64_MAX) break;
        EXPECT_LT(tweenClock, 0.35);
        EXPECT_NEAR(o->transform().localPosition().y, to.y * OutQuad(tweenClock / 0.35), 1e-5) << framesRun;
    }
    EXPECT_EQ(framesRun, 21);  // clock 21/60 s >= 0.35 s; after 20 frames it was 1/3 s
    EXPECT_EQ(doneFrame, madeFrame + 20);
    EXPECT_GE(tweenClock + 1e-6, 0.35);
    EXPECT_EQ(o->transform().localPosition(), to);
    EXPECT_EQ(updates, 21);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.back(), "complete");
    EXPECT_EQ(events[events.size() - 2], "update");
    EXPECT_FALSE(tween.IsActive());
}

// Three quarter turns about the holder's own z axis accumulate to 270 degrees.
TEST_F(TransformTweenTest, TurnsAddedAboutLocalAxesAccumulate) {
    GameObject* holder = world.CreateObject("Holder");
    Transform& t = holder->transform();
    const Vec3 turn(0, 0, 90);
    for (int tap = 1; tap <= 3; ++tap) {
        const Quat before = t.localRotation();
        Tween tween = tweens.LocalRotateBy(t, turn, 0.35f);  // the default ease: out-quadratic
        double startClock = clock;
        Frame(10);
        const float p = static_cast<float>(OutQuad((clock - startClock) / 0.35));
        EXPECT_TRUE(SameRotation(t.localRotation(), before * EulerToQuat(p * turn))) << "tap " << tap;
        Frame(11);
        EXPECT_FALSE(tween.IsActive());
        EXPECT_NEAR(t.localEulerAngles().z, 90.0f * tap, 1e-3f) << "tap " << tap;
    }
    EXPECT_TRUE(SameRotation(t.localRotation(), EulerToQuat({0, 0, 270}), 1e-6f));
    EXPECT_NEAR(t.localEulerAngles().x, 0, 1e-3f);
    EXPECT_NEAR(t.localEulerAngles().y, 0, 1e-3f);
}

TEST_F(TransformTweenTest, LocalTurnComposesOnTheRightAndOverlappingTurnsAddUp) {
    GameObject* a = world.CreateObject("A");
    a->transform().SetLocalEulerAngles({0, 90, 0});
    tweens.LocalRotateBy(a->transform(), {0, 0, 90}, {0.5f, Ease::Linear});
    // Two turns on one object, the second starting while the first runs.
    GameObject* b = world.CreateObject("B");
    tweens.LocalRotateBy(b->transform(), {0, 0, 90}, {0.5f, Ease::InOutSine});
    Frame(10);
    tweens.LocalRotateBy(b->transform(), {0, 0, 90}, {0.5f, Ease::OutCubic});
    Frame(40);
    // About its own (already turned) z axis: yaw 90 then roll 90 is Euler (0, 90, 90).
    EXPECT_TRUE(SameRotation(a->transform().localRotation(), EulerToQuat({0, 90, 90})));
    EXPECT_NEAR(b->transform().localEulerAngles().z, 180.0f, 1e-3f);
}

TEST_F(TransformTweenTest, RotationsToEulerAnglesTakeTheShortestWay) {
    GameObject* parent = world.CreateObject("P");
    parent->transform().SetLocalEulerAngles({0, 45, 0});
    GameObject* o = world.CreateObject("O", &parent->transform());
    tweens.LocalRotate(o->transform(), {0, 0, 270}, {1.0f, Ease::Linear});
    GameObject* w = world.CreateObject("W", &parent->transform());
    const Vec3 worldEnd(30, 200, 10);
    tweens.Rotate(w->transform(), worldEnd, {1.0f, Ease::Linear});
    Frame(30);                                                        // half way
    EXPECT_NEAR(o->transform().localEulerAngles().z, 315.0f, 1e-2f);  // -45, not +135
    const Quat half = glm::slerp(EulerToQuat({0, 45, 0}), EulerToQuat(worldEnd), 0.5f);
    EXPECT_TRUE(SameRotation(w->transform().rotation(), half, 1e-4f));
    Frame(30);
    EXPECT_TRUE(SameRotation(o->transform().localRotation(), EulerToQuat({0, 0, 270})));
    EXPECT_TRUE(SameRotation(w->transform().rotation(), EulerToQuat(worldEnd)));
}

TEST_F(TransformTweenTest, StartValueIsReadWhenTheStartDelayEnds) {
    GameObject* o = world.CreateObject("O");
    TweenSettings s(0.5f, Ease::Linear);
    s.startDelay = 0.25f;
    s.endDelay = 0.25f;
    bool done = false;
    tweens.Move(o->transform(), {10, 0, 0}, s).OnComplete([&] { done = true; });
    Frame(5);
    o->transform().SetPosition({4, 0, 0});  // moved during the delay: the tween starts from here
    Frame(10);                              // clock 0.25: started, not moved yet
    EXPECT_FLOAT_EQ(PositionOf(o).x, 4.0f);
    Frame(15);  // clock 0.5: half way
    EXPECT_NEAR(PositionOf(o).x, 7.0f, 1e-4f);
    Frame(15);  // clock 0.75: at the end, holding through the end delay
    EXPECT_EQ(PositionOf(o).x, 10.0f);
    EXPECT_FALSE(done);
    Frame(15);
    EXPECT_TRUE(done);
}

TEST_F(TransformTweenTest, GivenStartValuesAndScale) {
    GameObject* o = world.CreateObject("O");
    o->transform().SetLocalScale({3, 3, 3});
    tweens.Scale(o->transform(), {2, 2, 2}, {0, 0, 0}, {0.5f, Ease::Linear});
    Frame();
    EXPECT_NEAR(o->transform().localScale().x, 2.0f - 2.0f / 30, 1e-5f);  // from the given start, not 3
    Frame(29);
    EXPECT_EQ(o->transform().localScale(), Vec3(0, 0, 0));
}

TEST_F(TransformTweenTest, AnimateNamesTheTransformProperty) {
    GameObject* o = world.CreateObject("O");
    tweens.Animate(o->transform(), TransformProperty::LocalRotation, Vec3(0, 10, 0), {0, 20, 0}, 0.1f);
    tweens.Animate(o->transform(), TransformProperty::Position, std::nullopt, {1, 2, 3}, 0.1f);
    Frame(6);
    EXPECT_TRUE(SameRotation(o->transform().localRotation(), EulerToQuat({0, 20, 0})));
    EXPECT_EQ(PositionOf(o), Vec3(1, 2, 3));
}

TEST_F(TransformTweenTest, DestroyedTargetEndsQuietly) {
    GameObject* o = world.CreateObject("O");
    GameObject* other = world.CreateObject("Other");
    int updates = 0, completes = 0, seqCompletes = 0;
    Tween move = tweens.Move(o->transform(), {5, 0, 0}, 1.0f);
    move.OnUpdate([&] { ++updates; }).OnComplete([&] { ++completes; });
    // A sequence with a part on the doomed object goes on with its other parts.
    Sequence seq = tweens.NewSequence();
    seq.Append(tweens.MoveAxis(o->transform(), Axis::Y, 3.0f, 0.5f));
    seq.Join(tweens.MoveAxis(other->transform(), Axis::Y, 3.0f, 0.5f));
    seq.OnComplete([&] { ++seqCompletes; });
    Frame(10);
    EXPECT_EQ(updates, 10);
    world.Destroy(o);
    Frame();  // still alive in this frame's tween update; gone at its end
    const int updatesBefore = updates;
    Frame(30);
    EXPECT_EQ(updates, updatesBefore);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(move.IsActive());
    EXPECT_EQ(seqCompletes, 1);
    EXPECT_EQ(other->transform().position().y, 3.0f);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TransformTweenTest, KillAndPauseByTargetOnlyTouchThatTarget) {
    GameObject* door = world.CreateObject("Door");
    GameObject* other = world.CreateObject("Other");
    tweens.LocalMove(door->transform(), {0, 0, 4}, {1.0f, Ease::Linear});
    Tween otherTween = tweens.LocalMove(other->transform(), {0, 0, 4}, {1.0f, Ease::Linear});
    Frame(30);
    // Closing while still opening: stop the door's tweens, then turn back from where it is.
    EXPECT_EQ(tweens.Kill(door->transform()), 1);
    const float at = door->transform().localPosition().z;
    EXPECT_NEAR(at, 2.0f, 1e-4f);
    tweens.LocalMove(door->transform(), {0, 0, 0}, {1.0f, Ease::Linear});
    Frame();
    EXPECT_NEAR(door->transform().localPosition().z, at * (1 - 1.0f / 60), 1e-4f);
    EXPECT_TRUE(tweens.IsTweening(door->transform()));
    EXPECT_EQ(tweens.Pause(door->transform()), 1);
    const float paused = door->transform().localPosition().z;
    Frame(5);
    EXPECT_EQ(door->transform().localPosition().z, paused);
    EXPECT_TRUE(otherTween.IsPlaying());
    EXPECT_EQ(tweens.Kill(door->transform()), 1);
    EXPECT_FALSE(tweens.IsTweening(door->transform()));
    EXPECT_TRUE(otherTween.IsActive());
}

TEST_F(TransformTweenTest, CompleteAllAfterPauseAllLeavesEveryTargetAtItsEnd) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    GameObject* c = world.CreateObject("C");
    GameObject* d = world.CreateObject("D");
    std::vector<int> completes(7, 0);
    tweens.Move(a->transform(), {1, 2, 3}, 2.0f).OnComplete([&] { ++completes[0]; });
    tweens.LocalRotate(b->transform(), {0, 90, 0}, 2.0f).OnComplete([&] { ++completes[1]; });
    TweenSettings endless(1.0f, Ease::Linear);
    endless.cycles = -1;
    endless.cycleMode = CycleMode::BackAndForth;
    tweens.Scale(c->transform(), {2, 2, 2}, endless).OnComplete([&] { ++completes[2]; });
    Sequence seq = tweens.NewSequence();
    seq.Append(tweens.MoveAxis(d->transform(), Axis::X, 5.0f, 1.0f));
    seq.AppendCallback([&] { ++completes[3]; });
    seq.Append(tweens.MoveAxis(d->transform(), Axis::Z, -5.0f, 1.0f));
    seq.OnComplete([&] { ++completes[4]; });
    tweens.DelayedCall(10.0f, [&] { ++completes[5]; });
    TweenSettings late(1.0f);
    late.startDelay = 5.0f;  // never started: completing still reads its start and writes its end
    tweens.MoveAxis(a->transform(), Axis::Y, 9.0f, late).OnComplete([&] { ++completes[6]; });
    Frame(20);

    EXPECT_EQ(tweens.PauseAll(), 6);
    EXPECT_EQ(tweens.CompleteAll(), 6);
    EXPECT_EQ(PositionOf(a), Vec3(1, 9, 3));
    EXPECT_TRUE(SameRotation(b->transform().localRotation(), EulerToQuat({0, 90, 0})));
    EXPECT_EQ(c->transform().localScale(), Vec3(2, 2, 2));  // the end of the cycle under way
    EXPECT_EQ(PositionOf(d), Vec3(5, 0, -5));
    EXPECT_EQ(completes, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    Frame(5);
    EXPECT_EQ(completes, (std::vector<int>{1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(TransformTweenTest, FixedTimingTweensRunAfterPhysicsSteps) {
    float fixedValue = -1, frameValue = -1;
    TweenSettings fixed(1.0f / 6, Ease::Linear);
    fixed.fixedTiming = true;
    tweens.Value(nullptr, 0, 1, fixed, [&](float v) { fixedValue = v; });
    tweens.Value(nullptr, 0, 1, {1.0f / 6, Ease::Linear}, [&](float v) { frameValue = v; });
    world.Step(1.0 / 120);  // half a physics step: no fixed update yet
    EXPECT_EQ(fixedValue, -1.0f);
    EXPECT_NEAR(frameValue, 0.05f, 1e-5f);
    world.Step(1.0 / 120);
    EXPECT_NEAR(fixedValue, 0.1f, 1e-5f);
    EXPECT_NEAR(frameValue, 0.1f, 1e-5f);
}

TEST_F(TransformTweenTest, SceneLoadKillsTweensWithoutTargetOnly) {
    world.RegisterScene("Next", [](World&) { return true; });
    GameObject* kept = world.CreateObject("Kept");
    world.KeepAcrossLoads(kept);
    int loose = 0, owned = 0;
    tweens.DelayedCall(0.5f, [&] { ++loose; });
    tweens.DelayedCall(
        0.5f, [&] { ++owned; }, false, kept);
    Frame();
    world.LoadScene("Next");
    Frame(40);
    EXPECT_EQ(loose, 0);
    EXPECT_EQ(owned, 1);
}

TEST_F(TransformTweenTest, HandlesOutliveTheirTweenAndTheirWorld) {
    auto other = std::make_unique<World>();
    TweenSystem& ts = TweenSystem::Of(*other);
    Tween first = ts.DelayedCall(0, [] {});
    other->Step(1.0 / 60);
    EXPECT_FALSE(first.IsActive());
    float v = 0;
    Tween second = ts.Value(nullptr, 0, 1, 1.0f, [&](float x) { v = x; });  // may reuse the slot
    first.Kill();
    first.Complete();
    EXPECT_TRUE(second.IsActive());
    EXPECT_FALSE(first == second);
    other.reset();
    EXPECT_FALSE(second.IsActive());
    second.Kill();  // nothing to act on, no crash
    second.OnComplete([] {});
    EXPECT_EQ(v, 0.0f);
}

}  // namespace

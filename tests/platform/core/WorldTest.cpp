/*
 * Runs small scenes in a World frame by frame and compares the exact list of component calls,
 * query answers, poses and timings with what is expected. Probe components write "<object>.<call>"
 * lines through the global gCalls pointer, which the fixture points at its own list for the length
 * of a test, and their hooks let a test change the scene from inside a frame walk. Tests read the
 * log with Take, which also empties it, so an expected list covers just the calls since the
 * previous Take. Destruction waits for the end of a frame, so a test must step the world before it
 * checks that something is gone.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/Log.h"
#include "platform/core/World.h"

using namespace tether;

namespace {

// Null outside a running test, and Record then drops what it is given. A plain global is enough
// because it is set and cleared around each test by the fixture.
std::vector<std::string>* gCalls = nullptr;

void Record(const std::string& s) {
    if (gCalls) gCalls->push_back(s);
}

// Records every call it gets as "<object>.<call>".
class Probe : public Component {
public:
    static constexpr const char* kTypeName = "Probe";
    // Lists the three data members that the copy test checks on a copy: a plain value, a reference
    // to an object and a reference to a component. The two hooks below are not listed.
    static void Describe(FieldBuilder<Probe>& b) {
        b.Field<&Probe::value>("value");
        b.Field<&Probe::target>("target");
        b.Field<&Probe::peer>("peer");
    }
    int value = 0;
    Ref<GameObject> target;
    Ref<Probe> peer;
    // The hooks run after the call itself is recorded, so whatever a hook causes appears in the
    // log behind "X.update" or "X.start". An empty hook is skipped, and tests assign nullptr to
    // switch one off again.
    std::function<void(Probe&)> onUpdate;
    std::function<void(Probe&)> onStart;

protected:
    void OnCreated() override { Record(gameObject().name() + ".created"); }
    void OnEnabled() override { Record(gameObject().name() + ".enabled"); }
    void OnDisabled() override { Record(gameObject().name() + ".disabled"); }
    void OnSceneStart() override {
        Record(gameObject().name() + ".start");
        if (onStart) onStart(*this);
    }
    void OnUpdate() override {
        Record(gameObject().name() + ".update");
        if (onUpdate) onUpdate(*this);
    }
    void OnDestroyed() override { Record(gameObject().name() + ".destroyed"); }
};

class WorldTest : public ::testing::Test {
protected:
    // Every test gets a new fixture object, and so a new World and an empty list.
    void SetUp() override { gCalls = &calls; }
    // Runs before the fixture's members are destroyed, so calls made while the world itself goes
    // down are not recorded.
    void TearDown() override { gCalls = nullptr; }
    // The first step of a new world runs at time 0, so after n frames the clock reads (n - 1)/60,
    // not n/60. The frame counts in the timing tests depend on this.
    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) world.Step(1.0 / 60.0);
    }
    // Swapping leaves the member empty while the caller gets the calls in order. A Take whose
    // result is ignored serves to discard the calls made during set-up.
    std::vector<std::string> Take() {
        std::vector<std::string> c;
        c.swap(calls);
        return c;
    }
    // Declared before the world, so it is destroyed after it.
    std::vector<std::string> calls;
    World world;
};

using Calls = std::vector<std::string>;

TEST_F(WorldTest, CallsFollowTheFrameOrder) {
    GameObject* a = world.CreateObject("A");
    a->AddComponent<Probe>();
    // Created and enabled come at once from AddComponent, outside any frame; start waits for the
    // next frame and comes before that frame's first update.
    EXPECT_EQ(Take(), (Calls{"A.created", "A.enabled"}));
    Frame();
    EXPECT_EQ(Take(), (Calls{"A.start", "A.update"}));
    Frame();
    EXPECT_EQ(Take(), (Calls{"A.update"}));
}

TEST_F(WorldTest, ObjectCopiedDuringUpdateStartsBeforeItsFirstFrame) {
    // A detached tree serves as the template: its components get no calls, while a copy placed in
    // the scene gets the full set.
    GameObject* tpl = world.CreateDetached("T");
    tpl->AddComponent<Probe>();
    EXPECT_TRUE(Take().empty()) << "a template gets no calls";
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    // Lets the hook make one copy only; without it the second frame would add another T and its
    // calls to the list.
    bool spawned = false;
    p->onUpdate = [&](Probe& self) {
        if (!spawned) {
            spawned = true;
            self.world().Instantiate(*tpl);
        }
    };
    Frame();
    // The copy is created and enabled inside A's update but gets neither start nor update in this
    // frame, because the start walk is already over.
    EXPECT_EQ(Take(), (Calls{"A.created", "A.enabled", "A.start", "A.update", "T.created", "T.enabled"}));
    Frame();
    // The start walk finishes before the first update, so T.start precedes A.update although A is
    // the older object.
    EXPECT_EQ(Take(), (Calls{"T.start", "A.update", "T.update"}));
}

TEST_F(WorldTest, DestructionTakesEffectAtTheEndOfTheFrameChildrenFirst) {
    GameObject* parent = world.CreateObject("P");
    parent->AddComponent<Probe>();
    GameObject* child = world.CreateObject("C", &parent->transform());
    child->AddComponent<Probe>();
    Frame();
    // Drops the created, enabled, start and first update calls, so the next Take shows the
    // destruction frame alone.
    Take();
    Ref<GameObject> ref(parent);
    Ref<Probe> childProbe(child->GetComponent<Probe>());
    // The hook destroys its own object in mid-update. This is allowed because the object stays
    // alive until the end of the frame, so self and the captured ref can still be used afterwards.
    parent->GetComponent<Probe>()->onUpdate = [&](Probe& self) {
        self.world().Destroy(&self.gameObject());
        EXPECT_TRUE(ref) << "still there until the end of the frame";
    };
    Frame();
    // The child still gets its update after the parent was marked. Then the child is switched off
    // and destroyed completely before the parent's own calls begin.
    EXPECT_EQ(Take(), (Calls{"P.update", "C.update", "C.disabled", "C.destroyed", "P.disabled", "P.destroyed"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(childProbe);
    // A reference whose target was destroyed tests false and also reports itself as stale.
    EXPECT_TRUE(childProbe.IsStale());
    EXPECT_EQ(world.objectCount(), 0u);
    Frame();
    EXPECT_TRUE(Take().empty());
}

// Records when it hears that code added it to an object already in the scene.
class SizesItself : public Component {
  public:
    static constexpr const char* kTypeName = "SizesItself";

  protected:
    void OnAddedAtRunTime() override { Record(gameObject().name() + ".addedAtRunTime"); }
    void OnCreated() override { Record(gameObject().name() + ".created"); }
};

// Only a component that code adds to an object in the scene hears it was added at run time, before
// its created call (and also on an inactive object, whose created call waits); trees built outside
// the scene and their copies do not.
TEST_F(WorldTest, ComponentAddedAtRunTimeHearsItBeforeItsCreatedCall) {
    world.CreateObject("Live")->AddComponent<SizesItself>();
    EXPECT_EQ(Take(), (Calls{"Live.addedAtRunTime", "Live.created"}));
    GameObject* asleep = world.CreateObject("Asleep");
    // With the object inactive, the run-time call still comes at once while created is held back
    // until the activation below.
    asleep->SetActive(false);
    asleep->AddComponent<SizesItself>();
    EXPECT_EQ(Take(), (Calls{"Asleep.addedAtRunTime"}));
    asleep->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"Asleep.created"}));

    GameObject* tpl = world.CreateDetached("Built");
    tpl->AddComponent<SizesItself>();
    EXPECT_TRUE(Take().empty());
    world.Instantiate(*tpl);
    GameObject* tree = world.CreateDetached("Tree");
    tree->AddComponent<SizesItself>();
    // A detached tree enters the scene itself here, whereas Instantiate above leaves its template
    // outside and brings in a copy. Both routes give created without addedAtRunTime.
    world.AddToScene(tree);
    EXPECT_EQ(Take(), (Calls{"Built.created", "Tree.created"}));
}

TEST_F(WorldTest, InactiveObjectsAreCreatedWhenFirstActivated) {
    GameObject* a = world.CreateObject("A");
    a->SetActive(false);
    a->AddComponent<Probe>();
    Frame(2);
    // Two whole frames pass without a call: an inactive object gets no created, start or update.
    EXPECT_TRUE(Take().empty());
    a->SetActive(true);
    EXPECT_EQ(Take(), (Calls{"A.created", "A.enabled"}));
    a->SetActive(false);
    a->SetActive(true);
    // The second activation gives enabled alone, since created happens once in a component's life.
    EXPECT_EQ(Take(), (Calls{"A.disabled", "A.enabled"}));
}

TEST_F(WorldTest, SwitchedOffComponentGetsNoFrames) {
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    Frame();
    Take();
    p->SetEnabled(false);
    Frame(2);
    EXPECT_EQ(Take(), (Calls{"A.disabled"}));
    p->SetEnabled(true);
    Frame();
    // Switching back on gives enabled and then plain updates. Start is not repeated, because the
    // component already started in the first frame.
    EXPECT_EQ(Take(), (Calls{"A.enabled", "A.update"}));
}

TEST_F(WorldTest, CopyRemapsInnerReferencesAndKeepsOuterOnes) {
    GameObject* outside = world.CreateObject("Outside");
    GameObject* tpl = world.CreateDetached("T");
    GameObject* tchild = world.CreateObject("Child", &tpl->transform());
    // The child came from CreateObject, not CreateDetached, but a parent outside the scene makes
    // it part of the template too.
    EXPECT_TRUE(tchild->isTemplate());
    auto* rootProbe = tpl->AddComponent<Probe>();
    auto* childProbe = tchild->AddComponent<Probe>();
    rootProbe->value = 7;
    rootProbe->target = tchild;
    // Two references point inside the copied tree, one to an object and one to a component, and
    // childProbe->target points outside it. The copy has to treat the two kinds differently.
    rootProbe->peer = childProbe;
    childProbe->target = outside;
    tchild->transform().SetLocalPosition({1, 2, 3});

    GameObject* copy = world.Instantiate(*tpl);
    auto* cp = copy->GetComponent<Probe>();
    ASSERT_NE(cp, nullptr);
    GameObject* copyChild = &copy->transform().GetChild(0)->gameObject();
    EXPECT_EQ(cp->value, 7);
    // An inner reference must lead to the matching object in the copy. If it still led to tchild,
    // using the copy would change the template.
    EXPECT_EQ(cp->target.Get(), copyChild);
    EXPECT_EQ(cp->peer.Get(), copyChild->GetComponent<Probe>());
    // The outer target has no counterpart in the copied tree, so the copy shares it with the
    // template.
    EXPECT_EQ(copyChild->GetComponent<Probe>()->target.Get(), outside);
    EXPECT_EQ(copyChild->transform().localPosition(), Vec3(1, 2, 3));
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_TRUE(tpl->isTemplate());
    EXPECT_EQ(rootProbe->target.Get(), tchild) << "the template itself is untouched";
}

TEST_F(WorldTest, ParentingKeepsWorldPoseOrLocalPose) {
    GameObject* p = world.CreateObject("P");
    p->transform().SetPosition({10, 0, 0});
    p->transform().SetRotation(EulerToQuat({0, 90, 0}));
    // The parent is moved, turned and scaled at once, so keeping the child's world pose needs all
    // three undone in its local pose.
    p->transform().SetLocalScale({2, 2, 2});
    GameObject* c = world.CreateObject("C");
    c->transform().SetPosition({1, 2, 3});
    c->transform().SetParent(&p->transform(), true);
    const Vec3 wp = c->transform().position();
    EXPECT_NEAR(wp.x, 1, 1e-4);
    EXPECT_NEAR(wp.y, 2, 1e-4);
    EXPECT_NEAR(wp.z, 3, 1e-4);
    // World scale 1 under a parent scaled by 2 means the local scale became about 0.5.
    EXPECT_NEAR(c->transform().lossyScale().x, 1, 1e-5);
    c->transform().SetParent(nullptr, true);
    EXPECT_NEAR(c->transform().position().z, 3, 1e-4);
    GameObject* d = world.CreateObject("D");
    d->transform().SetLocalPosition({1, 0, 0});
    d->transform().SetParent(&p->transform(), false);
    // With the last argument false the local pose must stay bit for bit as it was, so this
    // compares exactly; the world pose is what changes.
    EXPECT_EQ(d->transform().localPosition(), Vec3(1, 0, 0));
    const Vec3 dw = d->transform().position();  // (10,0,0) + R_y(90) * (2,0,0) = (10,0,-2)
    EXPECT_NEAR(dw.x, 10, 1e-4);
    EXPECT_NEAR(dw.z, -2, 1e-4);
    // C went back to the scene root above, so D is the one child left.
    EXPECT_EQ(p->transform().childCount(), 1u);
    // A cycle is refused.
    p->transform().SetParent(&d->transform());
    // D is a child of P, so accepting P under D would close a loop and a walk up the parents would
    // not end. The call leaves P at the root.
    EXPECT_EQ(p->transform().parent(), nullptr);
}

// A type query repeated without scene changes reuses its answer: every change that can alter it
// must show in the next query, also when it happens between two queries of the same frame.
TEST_F(WorldTest, RepeatedTypeQueriesFollowEverySceneChange) {
    // Joins the object names in the order the query gives them, so one string checks both which
    // probes were found and their order. The vector is new on each call and holds nothing from an
    // earlier query.
    auto names = [&] {
        std::vector<Probe*> probes;
        world.FindObjectsOfType(probes);
        std::string s;
        for (Probe* p : probes) s += p->gameObject().name();
        return s;
    };
    GameObject* early = world.CreateDetached("E");  // a tree built before the others, added later
    early->AddComponent<Probe>();
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    a->AddComponent<Probe>();
    EXPECT_EQ(names(), "A");
    b->AddComponent<Probe>();
    EXPECT_EQ(names(), "AB") << "a component added";
    GameObject* holder = world.CreateObject("Holder");
    holder->SetActive(false);
    EXPECT_EQ(names(), "AB");
    // The probe and its object are unchanged here; the new parent alone takes A out of the answer.
    a->transform().SetParent(&holder->transform());
    EXPECT_EQ(names(), "B") << "moved under an inactive parent";
    holder->SetActive(true);
    EXPECT_EQ(names(), "AB") << "the parent activated";
    GameObject* detached = world.CreateDetached("D");
    detached->AddComponent<Probe>();
    EXPECT_EQ(names(), "AB") << "a tree outside the scene";
    world.AddToScene(detached);
    EXPECT_EQ(names(), "ABD") << "the tree added to the scene";
    world.Destroy(b);
    // Destroy only marks the object, so the query can lose B no earlier than the end of this
    // frame.
    world.Step(1.0 / 60.0);
    EXPECT_EQ(names(), "AD") << "an object destroyed";
    // Takes away just the component; its object D stays in the scene but no longer answers a query
    // for probes.
    world.Destroy(detached->GetComponent<Probe>());
    world.Step(1.0 / 60.0);
    EXPECT_EQ(names(), "A") << "a component destroyed";
    GameObject* copy = world.Instantiate(*a);
    EXPECT_EQ(names(), "AA") << "a copy";
    copy->SetActive(false);
    EXPECT_EQ(names(), "A");
    world.AddToScene(early);
    // E was made first and entered the scene last. An answer ordered by entry would read "AE"
    // here.
    EXPECT_EQ(names(), "EA") << "in creation order, whenever it came into the scene";
    EXPECT_EQ(world.FindObjectOfType<Probe>()->gameObject().name(), "E");
    GameObject* outside = world.CreateDetached("Outside");
    // Reparenting can take an object out of the scene: under a detached parent E counts as part of
    // that tree, though nothing destroyed or deactivated it.
    early->transform().SetParent(&outside->transform());
    EXPECT_EQ(names(), "A") << "taken out of the scene into a detached tree";
    EXPECT_EQ(world.FindObjectOfType<Probe>()->gameObject().name(), "A");
}

// World positions are kept between reads; every pose or parent change anywhere must show in the
// next read of every object below it.
TEST_F(WorldTest, WorldPositionsFollowEveryChangeAboveThem) {
    GameObject* root = world.CreateObject("Root");
    GameObject* mid = world.CreateObject("Mid", &root->transform());
    GameObject* leaf = world.CreateObject("Leaf", &mid->transform());
    leaf->transform().SetLocalPosition({1, 0, 0});
    EXPECT_EQ(leaf->transform().position(), Vec3(1, 0, 0));
    root->transform().SetLocalPosition({0, 0, 5});
    // The change is two levels above the object that is read, so it has to reach past Mid, whose
    // own local pose did not change.
    EXPECT_EQ(leaf->transform().position(), Vec3(1, 0, 5)) << "the root moved";
    mid->transform().SetLocalScale({2, 2, 2});
    // Mid doubles the leaf's local x of 1, and the root still adds z = 5.
    EXPECT_EQ(leaf->transform().position(), Vec3(2, 0, 5)) << "the parent scaled";
    mid->transform().SetLocalEulerAngles({0, 90, 0});
    // The leaf's scaled offset (2,0,0) turned by 90 degrees about y becomes (0,0,-2), so z is 5 -
    // 2 = 3. Rotation brings rounding, hence the tolerance where the earlier reads compare
    // exactly.
    EXPECT_NEAR(leaf->transform().position().z, 3, 1e-5) << "the parent turned";
    GameObject* other = world.CreateObject("Other");
    other->transform().SetLocalPosition({10, 0, 0});
    leaf->transform().SetParent(&other->transform(), false);
    EXPECT_EQ(leaf->transform().position(), Vec3(11, 0, 0)) << "reparented, local pose kept";
    GameObject* copy = world.Instantiate(*leaf, &mid->transform());
    // The copy keeps the leaf's local (1,0,0), not its world position of (11,0,0), so under Mid it
    // lands where the leaf was before: z = 5 - 2 = 3.
    EXPECT_NEAR(copy->transform().position().z, 3, 1e-5) << "a copy under the turned parent";
    // The leaf is now a child of Other and goes with it. An object made after that must still read
    // the root's z of 5.
    world.Destroy(other);
    world.Step(1.0 / 60.0);
    GameObject* again = world.CreateObject("Again", &root->transform());
    again->transform().SetLocalPosition({0, 1, 0});
    EXPECT_EQ(again->transform().position(), Vec3(0, 1, 5));
}

TEST_F(WorldTest, QueriesSeeActiveObjectsInCreationOrder) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    GameObject* c = world.CreateObject("C", &b->transform());
    for (GameObject* o : {a, b, c}) {
        o->AddComponent<Probe>();
        o->SetTag("Shape");
    }
    b->SetActive(false);
    std::vector<Probe*> probes;
    world.FindObjectsOfType(probes);
    // B is switched off and takes its child C out of the answer as well, although C itself is
    // still switched on.
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(&probes[0]->gameObject(), a);
    b->SetActive(true);
    probes.clear();
    world.FindObjectsOfType(probes);
    ASSERT_EQ(probes.size(), 3u);
    EXPECT_EQ(&probes[2]->gameObject(), c);
    std::vector<GameObject*> tagged;
    world.FindObjectsWithTag("Shape", tagged);
    EXPECT_EQ(tagged, (std::vector<GameObject*>{a, b, c}));
    c->SetActive(false);
    std::vector<Probe*> below;
    b->GetComponentsInChildren(below);
    // The search includes B's own probe, and that is the one counted; C is inactive and is left
    // out unless the second argument is true.
    EXPECT_EQ(below.size(), 1u);
    below.clear();
    b->GetComponentsInChildren(below, true);
    EXPECT_EQ(below.size(), 2u);
}

TEST_F(WorldTest, ScheduledCallsAllRunAndEndWithTheirComponent) {
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    int runs = 0;
    // The same owner and the same delay twice: the second request must neither replace the first
    // nor be merged with it.
    world.Invoke(p, 0.1f, [&] { ++runs; });
    world.Invoke(p, 0.1f, [&] { ++runs; });
    Frame(6);  // t = 5/60 < 0.1
    EXPECT_EQ(runs, 0);
    Frame(1);  // t = 6/60 = 0.1
    EXPECT_EQ(runs, 2);
    world.Invoke(p, 0.5f, [&] { ++runs; });
    // The third call is due after 0.5 s, well within the 60 frames below, but its owner is gone by
    // then and it must not run.
    world.Destroy(a);
    Frame(60);
    EXPECT_EQ(runs, 2);
}

// Adds one to the counter after each wait, so the counter tells which wait the sequence has
// reached. It works through pointers, so the caller's variables must live as long as the sequence
// does.
Task Counting(int* counter, bool* finished) {
    ++*counter;
    co_await WaitSeconds{0.5};
    ++*counter;
    co_await WaitEndOfFrame{};
    ++*counter;
    co_await WaitRealSeconds{1.0};
    ++*counter;
    *finished = true;
}

TEST_F(WorldTest, SequenceRunsAtOnceThenWaits) {
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    int counter = 0;
    bool finished = false;
    Frame();  // frame 0 at t = 0
    // Started after the frame at t = 0, so the half second ends at t = 30/60, which is 30 frames
    // later.
    world.StartSequence(p, Counting(&counter, &finished));
    EXPECT_EQ(counter, 1) << "first step runs at once";
    Frame(29);  // t = 29/60
    EXPECT_EQ(counter, 1);
    Frame(1);  // t = 30/60: woken in phase 6, then the end-of-frame wait resumes in phase 8
    EXPECT_EQ(counter, 3);
    // The real-time wait of 1 s began at 30/60 and ends at 90/60. These 59 frames reach 89/60, one
    // frame short.
    Frame(59);
    EXPECT_EQ(counter, 3);
    Frame(1);
    EXPECT_EQ(counter, 4);
    EXPECT_TRUE(finished);
    // A finished sequence is removed from the world's count without any call from the test.
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

// Sets the flag from its destructor, which makes the end of a coroutine frame visible to a test.
struct Guard {
    bool* flag;
    ~Guard() { *flag = true; }
};
// The loop has no exit, so g can be destroyed only when the coroutine frame itself is destroyed
// from outside.
Task Forever(bool* cleaned) {
    Guard g{cleaned};
    for (;;) co_await WaitSeconds{1};
}

TEST_F(WorldTest, SequenceEndsWithItsComponent) {
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    bool cleaned = false;
    world.StartSequence(p, Forever(&cleaned));
    Frame(3);
    EXPECT_EQ(world.runningSequenceCount(), 1u);
    // Destroys the component and leaves its object alone: a sequence belongs to the component it
    // was started with.
    world.Destroy(p);
    Frame();
    EXPECT_TRUE(cleaned) << "the coroutine frame is destroyed with its owner";
    EXPECT_EQ(world.runningSequenceCount(), 0u);
}

TEST_F(WorldTest, EndOfFrameWaitSeesThisFramesDestructionsDone) {
    GameObject* holder = world.CreateObject("Holder");
    auto* p = holder->AddComponent<Probe>();
    GameObject* old = world.CreateObject("Old", &holder->transform());
    Ref<GameObject> oldRef(old);
    bool sawGone = false;
    // A static function takes its values as parameters, which are copied into the coroutine frame
    // and stay valid across the wait. Captures of a lambda would stay in the lambda object
    // instead.
    struct Local {
        static Task Run(World* w, GameObject* o, Ref<GameObject>* r, bool* saw) {
            w->Destroy(o);
            co_await WaitEndOfFrame{};
            *saw = !*r;
        }
    };
    world.StartSequence(p, Local::Run(&world, old, &oldRef, &sawGone));
    // One frame is enough: the destruction was asked for when the sequence started, and the wait
    // resumes later in the frame than the destructions take place.
    Frame();
    EXPECT_TRUE(sawGone);
}

TEST_F(WorldTest, SceneLoadKeepsSurvivorsAndResetsSceneTime) {
    int builds = 0;
    // The builder fills the world it is given and returns true for success. It counts its runs, so
    // the test can tell a real reload from a load that was skipped.
    world.RegisterScene("Main", [&](World& w) {
        ++builds;
        w.CreateObject("Level")->AddComponent<Probe>();
        return true;
    });
    GameObject* boot = world.CreateObject("Boot");
    boot->AddComponent<Probe>();
    // Marks Boot to outlive loads; Temp is made the same way but not marked, and the load takes it
    // down.
    world.KeepAcrossLoads(boot);
    GameObject* temp = world.CreateObject("Temp");
    temp->AddComponent<Probe>();
    Ref<GameObject> bootRef(boot), tempRef(temp);
    Frame(10);
    world.LoadScene("Main");
    Frame();
    EXPECT_EQ(builds, 1);
    EXPECT_TRUE(bootRef);
    EXPECT_FALSE(tempRef);
    // Ten frames have passed by now, so a value of zero shows that the time since the load
    // restarted with the new scene.
    EXPECT_NEAR(world.time().timeSinceSceneLoad(), 0.0, 1e-9);
    // Loading the scene that is already current must build it again, not be ignored.
    world.LoadScene(world.currentSceneName());
    Frame();
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(bootRef);
    std::vector<Probe*> probes;
    world.FindObjectsOfType(probes);
    EXPECT_EQ(probes.size(), 2u) << "boot and one level, the old level gone";
}

// Destructions asked for before a scene load (a retry that completes a pending clean-up, say) whose
// objects the load itself takes down: the end of that frame finds them gone and skips them, and a
// survivor's destruction still happens.
TEST_F(WorldTest, DestructionsPendingAcrossASceneLoadSkipWhatTheLoadTookDown) {
    world.RegisterScene("Main", [](World& w) { return w.CreateObject("Fresh") != nullptr; });
    GameObject* boot = world.CreateObject("Boot");
    world.KeepAcrossLoads(boot);
    // A child of the survivor, so the load leaves it alone and the pending Destroy is the one
    // thing that can remove it.
    GameObject* kept = world.CreateObject("Kept", &boot->transform());
    GameObject* level = world.CreateObject("Level");
    GameObject* loose = world.CreateObject("Loose", &level->transform());
    // A component on a child of Level: its pending destruction names a component whose whole
    // object goes with the load, a different case from Loose.
    auto* probe = world.CreateObject("Other", &level->transform())->AddComponent<Probe>();
    Frame();
    Ref<GameObject> keptRef(kept);
    world.Destroy(loose);
    world.Destroy(probe);
    world.Destroy(kept);
    world.LoadScene("Main");
    Frame();
    EXPECT_FALSE(keptRef);
    EXPECT_NE(world.Find("Fresh"), nullptr);
    // The survivor itself stays; only its child was marked for destruction.
    EXPECT_NE(world.Find("Boot"), nullptr);
}

TEST_F(WorldTest, UnknownSceneLogsAndLeavesAnEmptyScene) {
    RecordingLogSink log;
    world.CreateObject("X");
    world.LoadScene("Nowhere");
    Frame();
    EXPECT_TRUE(log.Contains("Nowhere"));
    // The old scene is gone even though no new one could be built, so X is not left behind.
    EXPECT_TRUE(world.roots().empty());
}

// These events live outside every world and keep their subscribers from one test to the next, so
// the tests clear them before and after use. The handlers capture a test's local variables and
// must not remain after it ends.
StaticEvent<> gEvent;
StaticEvent<int> gIntEvent;

TEST_F(WorldTest, EventsCallInOrderAndTolerateChangesDuringARaise) {
    gEvent.Clear();
    GameObject* a = world.CreateObject("A");
    auto* p1 = a->AddComponent<Probe>();
    auto* p2 = a->AddComponent<Probe>();
    auto* p3 = a->AddComponent<Probe>();
    std::vector<int> order;
    // Captured by reference in the first handler and filled in after it is subscribed, so the
    // handler reads the real token when the event is raised.
    SubscriptionToken t2 = 0;
    gEvent.Subscribe(p1, [&] {
        order.push_back(1);
        gEvent.Unsubscribe(t2);                                // removes a later one
        gEvent.Subscribe(p3, [&] { order.push_back(3); });     // added during the raise
    });
    t2 = gEvent.Subscribe(p2, [&] { order.push_back(2); });
    gEvent.Raise();
    // Handler 2 was removed before its turn and is not called; handler 3 was added during the
    // raise and has to wait for a later one.
    EXPECT_EQ(order, (std::vector<int>{1}));
    order.clear();
    gEvent.Clear();
    gEvent.Subscribe(p1, [&] { order.push_back(1); });
    gEvent.Subscribe(p2, [&] { order.push_back(2); });
    world.Destroy(p1);
    // The subscription is dropped with the component at the end of the frame; the test does not
    // unsubscribe it.
    Frame();
    gEvent.Raise();
    EXPECT_EQ(order, (std::vector<int>{2})) << "a subscription ends with its component";
    EXPECT_EQ(gEvent.SubscriberCount(), 1u);
    gEvent.Clear();
    EXPECT_FALSE(gEvent.HasSubscribers());
    gEvent.Raise();  // nothing subscribed: nothing happens
}

TEST_F(WorldTest, EventRaisedFromInsideARaise) {
    gIntEvent.Clear();
    GameObject* a = world.CreateObject("A");
    auto* p = a->AddComponent<Probe>();
    std::vector<int> seen;
    gIntEvent.Subscribe(p, [&](int v) {
        // Recorded before the inner raise, so the values come outermost first: 1 raises 2, which
        // raises 3, and 3 stops the chain.
        seen.push_back(v);
        if (v < 3) gIntEvent.Raise(v + 1);
    });
    gIntEvent.Raise(1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    gIntEvent.Clear();
}

TEST_F(WorldTest, StaticReferenceOutlivesItsWorld) {
    // Static, so it still exists after the inner world is destroyed; it must then test false and
    // not lead to freed memory.
    static Ref<Probe> instance;
    {
        World w;
        instance = w.CreateObject("A")->AddComponent<Probe>();
        EXPECT_TRUE(instance);
    }
    EXPECT_FALSE(instance);
}

TEST_F(WorldTest, TimeAdvancesByExactFrames) {
    // The first frame is at time 0, so 61 frames make 60 steps of 1/60 s, exactly one second.
    Frame(61);
    EXPECT_NEAR(world.time().time, 1.0, 1e-9);
    EXPECT_NEAR(world.time().realTime, 1.0, 1e-9);
    EXPECT_FLOAT_EQ(world.time().deltaTime, 1.0f / 60.0f);
    EXPECT_EQ(world.time().frameCount, 61u);
}

}  // namespace

// The frame walks live lists, not every component: switching components and objects on and off
// during the walks keeps creation order, and what an index loop over creation order would call.
TEST_F(WorldTest, SwitchingOnAndOffDuringTheWalksKeepsCreationOrder) {
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B");
    GameObject* c = world.CreateObject("C");
    GameObject* d = world.CreateObject("D");
    Probe* pa = a->AddComponent<Probe>();
    Probe* pb = b->AddComponent<Probe>();
    Probe* pc = c->AddComponent<Probe>();
    d->AddComponent<Probe>();
    Frame();
    Take();

    // B switches C off and A on again; C is not called, A (behind the cursor) waits for next frame.
    pa->SetEnabled(false);
    pb->onUpdate = [&](Probe&) {
        pc->SetEnabled(false);
        pa->SetEnabled(true);
    };
    Take();
    Frame();
    // The walk has already passed A's place when B switches it on, so A gets enabled but no
    // update. C lies ahead and loses the update it was about to get.
    EXPECT_EQ(Take(), (Calls{"B.update", "C.disabled", "A.enabled", "D.update"}));
    pb->onUpdate = nullptr;
    Frame();
    EXPECT_EQ(Take(), (Calls{"A.update", "B.update", "D.update"}));

    // Off and on again within one frame (no compaction between): one call, in its place.
    pa->onUpdate = [&](Probe&) {
        pc->SetEnabled(true);
        pc->SetEnabled(false);
        pc->SetEnabled(true);
    };
    Frame();
    // C ends up switched on and comes after the cursor, so it is still called in this frame, in
    // its creation place after B and once despite the repeated switching.
    EXPECT_EQ(Take(), (Calls{"A.update", "C.enabled", "C.disabled", "C.enabled", "B.update", "C.update",
                             "D.update"}));
    pa->onUpdate = nullptr;

    // An object switched off by an earlier update loses its later calls; one switched on again before
    // its turn gets them.
    pb->onUpdate = [&](Probe&) { d->SetActive(false); };
    Frame();
    EXPECT_EQ(Take(), (Calls{"A.update", "B.update", "D.disabled", "C.update"}));
    pb->onUpdate = [&](Probe&) { d->SetActive(true); };
    Frame();
    // D is last in creation order, so switching it on from B's update leaves its turn still to
    // come. A, switched on from behind the cursor earlier, had to wait a frame.
    EXPECT_EQ(Take(), (Calls{"A.update", "B.update", "D.enabled", "C.update", "D.update"}));
    pb->onUpdate = nullptr;

    // A component added during the start walk starts in the same walk; one destroyed is dropped from
    // the lists before it is freed (AddressSanitizer watches the next frames).
    GameObject* e = world.CreateObject("E");
    Probe* pe = e->AddComponent<Probe>();
    // F is made while starts are being called, so it gets start and update in this same frame,
    // unlike an object made during updates.
    pe->onStart = [&](Probe&) { world.CreateObject("F")->AddComponent<Probe>(); };
    Take();
    Frame();
    EXPECT_EQ(Take(), (Calls{"E.start", "F.created", "F.enabled", "F.start", "A.update", "B.update",
                             "C.update", "D.update", "E.update", "F.update"}));
    // C's probe is asked for first, yet the calls below show object B taken down before it. Object
    // C itself stays, without its probe.
    world.Destroy(pc);
    world.Destroy(b);
    Frame();
    EXPECT_EQ(Take(), (Calls{"A.update", "B.update", "C.update", "D.update", "E.update", "F.update",
                             "B.disabled", "B.destroyed", "C.disabled", "C.destroyed"}));
    // Two more frames walk the shortened lists; a leftover entry for B or C would be called here.
    Frame(2);
    EXPECT_EQ(Take(), (Calls{"A.update", "D.update", "E.update", "F.update", "A.update", "D.update",
                             "E.update", "F.update"}));
}

// A component with calls but no frame call of its own, and a probe that inherits its frame call.
class Quiet : public Component {
  public:
    static constexpr const char* kTypeName = "Quiet";

  protected:
    void OnEnabled() override { Record(gameObject().name() + ".enabled"); }
    void OnDisabled() override { Record(gameObject().name() + ".disabled"); }
};
// Adds nothing of its own, so its frame call is found only in the base class. Deciding by what the
// type itself declares would wrongly drop it from the walk.
class InheritedProbe : public Probe {};

// Types that do nothing every frame leave the frame's walk; switching them off and on, and objects
// made during the walk, keep every other call in creation order.
TEST_F(WorldTest, ComponentsWithoutAFrameCallLeaveTheWalkAndTheOthersKeepTheirOrder) {
    Probe* pa = world.CreateObject("A")->AddComponent<Probe>();
    Quiet* q = world.CreateObject("Q")->AddComponent<Quiet>();
    world.CreateObject("B")->AddComponent<InheritedProbe>();
    Frame(2);
    // Q shows enabled alone, since Quiet records neither created nor start.
    EXPECT_EQ(Take(), (Calls{"A.created", "A.enabled", "Q.enabled", "B.created", "B.enabled", "A.start",
                             "B.start", "A.update", "B.update", "A.update", "B.update"}));
    // Switches Q, which has no place in the walk, while the walk is running, and adds an object
    // behind B. The hook clears itself, so the second frame makes no second N.
    pa->onUpdate = [&](Probe&) {
        q->SetEnabled(false);
        q->SetEnabled(true);
        world.CreateObject("N")->AddComponent<Probe>();
        pa->onUpdate = nullptr;
    };
    Frame(2);
    EXPECT_EQ(Take(), (Calls{"A.update", "Q.disabled", "Q.enabled", "N.created", "N.enabled", "B.update",
                             "N.start", "A.update", "B.update", "N.update"}));
    // The same check through the object instead of the component and between frames: Q still hears
    // both calls, and the others keep their order.
    q->gameObject().SetActive(false);
    q->gameObject().SetActive(true);
    Frame();
    EXPECT_EQ(Take(), (Calls{"Q.disabled", "Q.enabled", "A.update", "B.update", "N.update"}));
}

// Records, when switched off, whether a watched object still reads as active.
class ActiveWatcher : public Component {
  public:
    static constexpr const char* kTypeName = "ActiveWatcher";
    GameObject* watched = nullptr;
    int disabledCalls = 0;
    // Starts as true, the wrong answer, so the test passes only if the switch-off call really ran
    // and read the watched object as inactive.
    bool watchedActiveWhenDisabled = true;

  protected:
    void OnDisabled() override {
        ++disabledCalls;
        watchedActiveWhenDisabled = watched && watched->activeInHierarchy();
    }
};

// activeInHierarchy is kept as a flag: it must match the parent chain after every kind of change, and
// calls made while a subtree changes must already read the new state.
TEST_F(WorldTest, ActiveInHierarchyFollowsEveryChange) {
    // Works out the answer the slow way, from each object's own switch up to the root. Objects
    // outside the scene count as inactive whatever their switches say.
    auto expected = [](const GameObject* o) {
        if (o->isTemplate()) return false;
        for (const Transform* t = &o->transform(); t; t = t->parent())
            if (!t->gameObject().activeSelf()) return false;
        return true;
    };
    GameObject* a = world.CreateObject("A");
    GameObject* b = world.CreateObject("B", &a->transform());
    GameObject* c = world.CreateObject("C", &b->transform());
    GameObject* d = world.CreateObject("D");
    GameObject* tpl = world.CreateDetached("T");
    GameObject* tplChild = world.CreateObject("TC", &tpl->transform());
    // The copy made in a later step is added here too, so the steps after it check it along with
    // the rest.
    std::vector<GameObject*> all{a, b, c, d, tpl, tplChild};
    struct Step {
        const char* what;
        std::function<void()> apply;
    };
    // The steps build on each other: each starts from the state the previous one left, so their
    // order matters.
    const Step steps[] = {
        {"deactivate the root", [&] { a->SetActive(false); }},
        {"reactivate it", [&] { a->SetActive(true); }},
        {"deactivate the middle", [&] { b->SetActive(false); }},
        {"move the leaf out from under it", [&] { c->transform().SetParent(&d->transform(), true); }},
        {"move it back", [&] { c->transform().SetParent(&b->transform(), true); }},
        {"reactivate the middle", [&] { b->SetActive(true); }},
        {"put the template's child in the scene",
         [&] { tplChild->transform().SetParent(&d->transform(), false); }},
        {"and under the template again", [&] { tplChild->transform().SetParent(&tpl->transform(), false); }},
        {"deactivate an object outside the scene", [&] { tplChild->SetActive(false); }},
        {"copy the template into the scene",
         [&] { all.push_back(world.Instantiate(*tpl, &b->transform())); }},
        {"deactivate the root above the copy", [&] { a->SetActive(false); }},
        {"reactivate it", [&] { a->SetActive(true); }},
    };
    for (const Step& s : steps) {
        s.apply();
        // Checks every object after every step, so a change that spills over to an unrelated
        // branch shows as well as one that does not reach far enough.
        for (GameObject* o : all)
            EXPECT_EQ(o->activeInHierarchy(), expected(o)) << s.what << ": " << o->name();
    }
    // The root's own switch-off call already reads its grandchild as inactive.
    auto* watcher = a->AddComponent<ActiveWatcher>();
    watcher->watched = c;
    a->SetActive(false);
    EXPECT_EQ(watcher->disabledCalls, 1);
    EXPECT_FALSE(watcher->watchedActiveWhenDisabled);
    a->SetActive(true);
    // C is about to be destroyed along with B, while the watcher on A lives on. Its later
    // switch-off call must not read through a pointer to a freed object.
    watcher->watched = nullptr;
    // Objects being destroyed read as inactive once the destruction took effect.
    world.Destroy(b);
    EXPECT_TRUE(c->activeInHierarchy()) << "destruction waits for the end of the frame";
    Frame();
    EXPECT_TRUE(a->activeInHierarchy());
    EXPECT_EQ(a->transform().childCount(), 0u);
}

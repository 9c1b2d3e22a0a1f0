#pragma once
// The World: owner of every scene object, of the engine systems, of time, scheduled calls and timed
// sequences, and of scene loading.
//
// Sections: objects and templates | queries | scenes | frame | time | scheduled calls | sequences |
// systems.
//
// One frame (World::Step), in this order:
//   1. BeginFrame of every system (input is sampled).
//   2. A scene load asked for during the previous frame happens: objects not kept across loads are
//      destroyed (OnDestroyed calls, children first), the new scene is built.
//   3. OnSceneStart of every active-and-enabled component that has not started, in creation order.
//   4. Fixed steps (1/60 s) from an accumulator: each step runs every system's FixedStep (physics and
//      its contact/trigger calls), then every AfterFixedStep (fixed-timing tweens).
//   5. OnUpdate of every started, active-and-enabled component, in creation order. Components created
//      during this phase get their first OnUpdate next frame, after their OnSceneStart.
//   6. Due scheduled calls (by due time, then order of scheduling), sequences whose wait ended,
//      then every system's LateUpdate (tweens, delayed calls).
//   7. Render of every system.
//   8. Destructions take effect; sequences waiting for the end of the frame resume; destructions made
//      by them take effect; EndFrame of every system.
// Nothing here starts a thread or blocks.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Random.h"
#include "platform/core/System.h"
#include "platform/core/Task.h"

namespace tether {

struct Time {
    double time = 0;              // game time (scaled), seconds since the world started
    double realTime = 0;          // unscaled; headless runs advance it by exact frame steps too
    float deltaTime = 0;          // game seconds of the last frame
    float realDeltaTime = 0;
    float fixedDeltaTime = 1.0f / 60.0f;
    float timeScale = 1;          // the game never changes it
    double sceneLoadTime = 0;     // game time at which the current scene was loaded
    uint64_t frameCount = 0;      // frames completed
    double timeSinceSceneLoad() const { return time - sceneLoadTime; }
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // ---- objects and templates ----
    // A new active object in the scene, under `parent` (scene root if null). If the parent is a
    // template, the object is part of that template.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // A new object outside the scene: a template root, or a tree being built before AddToScene.
    GameObject* CreateDetached(std::string name);
    // Puts a detached tree into the scene under `parent`, keeping its local pose; OnCreated runs for its
    // active objects, parents before children.
    void AddToScene(GameObject* root, Transform* parent = nullptr);
    // Deep copy of `original`'s tree under `parent`, its local pose kept relative to the new parent.
    // References inside the tree point at the copies; references outside stay. Declared fields are
    // copied; undeclared working state starts fresh.
    GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
    // Destruction takes effect at the end of the frame (phase 8), or `delay` game seconds later.
    void Destroy(GameObject* object, float delay = 0);
    void Destroy(Component* component);
    // A scene root that survives scene loads.
    void KeepAcrossLoads(GameObject* root);
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    // ---- queries (active only, creation order) ----
    // Appends every component of type T on an object active in the scene. The answer is kept per
    // type until the scene changes (a component added or destroyed, an object activated,
    // deactivated, reparented, added or destroyed), so a query repeated every frame costs a copy.
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const {
        const std::vector<Component*>& found = CachedQuery(
            Slot<QueryFamily, T>(), [](const Component* c) { return dynamic_cast<const T*>(c) != nullptr; });
        for (Component* c : found) out.push_back(static_cast<T*>(c));
    }
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : SceneComponents())
            if (!c->destroyPending_ && c->object_->activeInHierarchy())
                if (auto* t = dynamic_cast<T*>(c)) return t;
        return nullptr;
    }
    void FindObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
    GameObject* FindWithTag(std::string_view tag) const;
    // Active scene object by name (first in creation order), or a root-relative path "A/B/C".
    GameObject* Find(std::string_view nameOrPath) const;

    // ---- scenes ----
    using SceneBuilder = std::function<bool(World&)>;
    // Code-built scenes by name; checked before the fallback loader (data files).
    void RegisterScene(const std::string& name, SceneBuilder build);
    bool IsSceneRegistered(const std::string& name) const { return scenes_.count(name) > 0; }
    void SetSceneLoader(std::function<bool(World&, const std::string& name)> loader);
    // Replaces the current scene at phase 2 of the next frame.
    void LoadScene(const std::string& name);
    const std::string& currentSceneName() const { return currentScene_; }
    bool sceneLoadPending() const { return !pendingScene_.empty(); }

    // ---- frame ----
    // Runs one frame; `realDeltaSeconds` is the real time since the previous frame (headless: 1/60).
    void Step(double realDeltaSeconds);
    int targetFrameRate() const { return targetFrameRate_; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    bool inFrame() const { return inFrame_; }
    // Whether the game is running in this world: true unless a tool that only builds and checks data
    // (the validator) says otherwise. Game code that would make play-time copies (own materials)
    // asks it.
    bool isPlaying() const { return playing_; }
    void SetPlaying(bool playing) { playing_ = playing; }

    // ---- time ----
    const Time& time() const { return time_; }
    // Length of a physics step (project setting; 1/60 s by default). Refuses non-positive values.
    void SetFixedDeltaTime(float seconds) {
        if (seconds > 0) time_.fixedDeltaTime = seconds;
    }
    Random& random() { return random_; }

    // ---- scheduled calls ----
    // Runs fn after `delay` seconds (game time unless realTime), unless `owner` is destroyed first.
    // Several pending calls of the same member all run.
    void Invoke(Component* owner, float delay, std::function<void()> fn, bool realTime = false);
    template <class T>
    void Invoke(T* owner, void (T::*method)(), float delay) {
        Ref<T> self(owner);
        Invoke(owner, delay, [self, method] {
            if (T* t = self.Get()) (t->*method)();
        });
    }
    void CancelInvokes(Component* owner);
    size_t pendingInvokeCount() const;

    // ---- sequences ----
    // Adopts the task and runs it at once up to its first wait. Returns an id for StopSequence.
    uint64_t StartSequence(Component* owner, Task task);
    void StopSequence(uint64_t id);
    void StopSequences(Component* owner);
    size_t runningSequenceCount() const;

    // ---- systems ----
    // Systems are found by the exact type they were added as. GetSystem is cheap enough for every
    // frame: an index into a table.
    template <class T>
    T* AddSystem(std::unique_ptr<T> system) {
        T* raw = system.get();
        const size_t slot = Slot<SystemFamily, T>();
        if (slot >= systemsBySlot_.size()) systemsBySlot_.resize(slot + 1, nullptr);
        systemsBySlot_[slot] = raw;
        systems_.push_back(std::move(system));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        const size_t slot = Slot<SystemFamily, T>();
        return slot < systemsBySlot_.size() ? static_cast<T*>(systemsBySlot_[slot]) : nullptr;
    }

    // Called by GameObject/Component when activation may have changed below `object`.
    void RefreshActivation(GameObject* object);
    // Changes whenever the scene's structure may have: a component added or destroyed, an object
    // activated, deactivated, reparented, added or destroyed (templates included). Switching a
    // component on or off does not change it. What is derived from the structure alone (which
    // components an object has, which ancestors carry which types) holds while it stays the same.
    uint64_t sceneVersion() const { return sceneVersion_; }
    // The same for every World at once: changes whenever any world's sceneVersion() does. For what
    // is derived from the structure and would rather not reach its world to ask.
    static uint64_t structureEpoch() { return structureEpoch_; }

  private:
    friend class GameObject;
    friend class Component;
    friend class Transform;
    friend void detail::SuspendSequence(Task::Handle, WaitKind, double);

    struct ScheduledCall {
        Ref<Component> owner;
        double due;
        uint64_t order;
        bool realTime;
        std::function<void()> fn;
    };
    struct Sequence {
        uint64_t id;
        Ref<Component> owner;
        Task::Handle handle;
        WaitKind wait = WaitKind::None;
        double wakeAt = 0;
        uint64_t readyFrame = 0;
    };
    struct DelayedDestroy {
        Ref<GameObject> object;
        double due;
    };
    // Components in creation (serial) order that phases 3 and 5 visit, kept up to date as components
    // become live or stop being live, so that a frame never walks every component nor checks parent
    // chains. Leaving a list only clears the component's flag; the entry is dropped by Compact, which
    // runs outside the walks and before destroyed components are freed. Entries inserted during a walk
    // before its cursor are not visited in that walk (as with an index loop over creation order).
    struct LiveList {
        static constexpr size_t kNotWalking = SIZE_MAX;
        std::vector<Component*> items;
        size_t cursor = kNotWalking;
        bool stale = false;
    };

    // Small numbers handed out per type on first use, one series per family (system types, queried
    // types); the same in every World. They index the tables below instead of a hash of the type.
    struct SystemFamily;
    struct QueryFamily;
    template <class Family>
    static size_t NextSlot() {
        static size_t next = 0;
        return next++;
    }
    template <class Family, class T>
    static size_t Slot() {
        static const size_t slot = NextSlot<Family>();
        return slot;
    }

    struct QueryCache {
        uint64_t version = ~uint64_t(0);
        std::vector<Component*> found;
    };
    const std::vector<Component*>& CachedQuery(size_t slot, bool (*matches)(const Component*)) const;
    // The components of objects in the scene (templates left out), in creation order: every
    // component a query can answer with. Rebuilt when the membership may have changed (a component
    // registered, an object put into or taken out of the scene); destroyed ones leave in PruneObjects.
    const std::vector<Component*>& SceneComponents() const;
    // Every change that can alter a type query's answer bumps this.
    void SceneChanged() {
        ++sceneVersion_;
        ++structureEpoch_;
    }

    GameObject* NewObject(std::string name);
    void RegisterComponent(Component* c);
    void SetInScene(GameObject* object, bool inScene);
    void ProcessDestructions();
    void DestroyNow(GameObject* object);
    void DestroyComponentNow(Component* c);
    // OnDisabled (if it was live) then OnDestroyed (if it was created), once.
    void RetireComponent(Component* c);
    // Called whenever a component's liveEnabled_ or started_ changed: puts it in or out of the lists.
    void SyncLive(Component* c);
    static void SetMembership(LiveList& list, Component* c, bool& member, bool want);
    static void Compact(LiveList& list, bool Component::*member);
    void CompactLiveLists();
    void CallDestroyed(GameObject* object);
    // Recomputes activeInHierarchy for `object` and below.
    static void UpdateActiveInHierarchy(GameObject* object);
    // Created, enabled and disabled calls for `object` and below, by their flags.
    void RefreshCalls(GameObject* object);
    void DoSceneLoad();
    void RunScheduledCalls();
    void ResumeSequences(bool endOfFrame);
    void ResumeSequence(uint64_t id);
    void Suspend(uint64_t id, WaitKind kind, double seconds);
    Sequence* FindSequence(uint64_t id);
    void PruneObjects();

    std::vector<std::unique_ptr<GameObject>> owned_;   // creation order
    std::vector<GameObject*> objects_;                 // same order, for queries
    std::vector<GameObject*> roots_;                   // scene roots in order
    std::vector<Component*> components_;               // creation order
    mutable std::vector<Component*> sceneComponents_;  // see SceneComponents()
    mutable bool sceneComponentsStale_ = true;
    LiveList startList_;                               // live, not started
    LiveList updateList_;                              // live, started
    // Asked for since the last phase 8. Generation-checked: a scene load in between may already have
    // destroyed them with their scene.
    std::vector<Ref<GameObject>> pendingDestroy_;
    std::vector<Ref<Component>> pendingComponentDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<ScheduledCall> scheduled_;
    std::vector<Sequence> sequences_;
    std::vector<uint64_t> scratchIds_;
    std::vector<std::unique_ptr<System>> systems_;
    std::vector<System*> systemsBySlot_;  // by Slot<SystemFamily, T>(); null where none was added
    std::unordered_map<std::string, SceneBuilder> scenes_;
    mutable std::vector<QueryCache> queryCache_;  // by Slot<QueryFamily, T>()
    uint64_t sceneVersion_ = 0;
    static inline uint64_t structureEpoch_ = 0;
    std::function<bool(World&, const std::string&)> sceneLoader_;
    std::string currentScene_;
    std::string pendingScene_;
    Time time_;
    Random random_;
    double fixedAccumulator_ = 0;
    int targetFrameRate_ = 60;
    uint64_t nextSerial_ = 1;
    uint64_t nextCallOrder_ = 1;
    uint64_t nextSequenceId_ = 1;
    bool inFrame_ = false;
    bool playing_ = true;
    bool destroyed_ = false;
    int phase_ = 0;
};

}  // namespace tether

/*
 * Runs a game world frame by frame and carries out structural changes to its object tree.
 * Activation flows from RefreshActivation into the created/enabled calls and, through SyncLive,
 * into the start and update lists that Step walks. Destruction comes in stages: requests queue as
 * Refs, ProcessDestructions makes the calls and releases handles, and PruneObjects frees the
 * memory last, so raw pointers stay usable in between. Game code called from here may change the
 * world again, so loops re-read sizes, swap queues out or work from copied ids, and flags are set
 * before the calls they guard.
 */
#include "platform/core/World.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

#include "platform/core/Log.h"

namespace tether {

namespace {
// ResumeSequence saves and restores it, so a sequence that starts another one nests correctly.
World* gSuspendingWorld = nullptr;  // set while a sequence is being resumed or started
// Absorbs rounding in clocks summed from frame lengths. A call due at 2.5 still runs when the
// clock reads 2.4999995, instead of a whole frame late.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

// Records what a coroutine waits for. The promise's own world comes first, and the world now
// resuming is the fallback; with neither, the wait is not recorded.
void detail::SuspendSequence(Task::Handle h, WaitKind kind, double seconds) {
    World* w = h.promise().world;
    if (!w) w = gSuspendingWorld;
    if (w) w->Suspend(h.promise().id, kind, seconds);
}

World::World() = default;

// Tears down from users to used: coroutine frames go while the objects their locals may touch
// still exist, then the scene gets its destroyed calls, then memory is freed. Systems go last so
// that component destructors can still reach them.
World::~World() {
    destroyed_ = true;
    for (auto& s : sequences_)
        if (s.handle) s.handle.destroy();
    sequences_.clear();
    scheduled_.clear();
    // Destroyed calls for the scene's objects, roots in order, children first.
    std::vector<GameObject*> roots = roots_;
    for (GameObject* r : roots) CallDestroyed(r);
    // From here on no game calls are made; the lists of raw pointers are emptied before the owners
    // free what they point at.
    startList_.items.clear();
    updateList_.items.clear();
    components_.clear();
    sceneComponents_.clear();
    objects_.clear();
    roots_.clear();
    // Frees the components of each object while all GameObjects still exist, so a component's
    // destructor may still look at another object.
    for (auto& o : owned_) {
        o->components_.clear();
    }
    owned_.clear();
    systems_.clear();
}

// ---- objects ----

GameObject* World::NewObject(std::string name) {
    auto obj = std::unique_ptr<GameObject>(new GameObject());
    GameObject* raw = obj.get();
    raw->world_ = this;
    raw->name_ = std::move(name);
    // Objects and components draw from one counter, so serials are unique across both and grow
    // with creation.
    raw->serial_ = nextSerial_++;
    raw->transform_.object_ = raw;
    owned_.push_back(std::move(obj));
    objects_.push_back(raw);
    return raw;
}

// The child takes over its parent's in-scene flag, so building under a template extends the
// template. The scene component list need not be marked stale here: the new object has no
// components yet, and RegisterComponent marks it later.
GameObject* World::CreateObject(std::string name, Transform* parent) {
    GameObject* obj = NewObject(std::move(name));
    if (parent) {
        obj->inScene_ = parent->gameObject().inScene_;
        obj->transform_.parent_ = &parent->gameObject();
        obj->transform_.Touch();
        parent->children_.push_back(obj);
    } else {
        obj->inScene_ = true;
        roots_.push_back(obj);
    }
    RefreshActivation(obj);
    return obj;
}

GameObject* World::CreateDetached(std::string name) {
    GameObject* obj = NewObject(std::move(name));
    obj->inScene_ = false;
    return obj;
}

void World::AddToScene(GameObject* root, Transform* parent) {
    if (root->inScene_) return;
    // An object outside the scene can still hang below another detached object. It must leave that
    // child list first, or two parents would list it.
    if (root->transform_.parent_) {
        auto& s = root->transform_.parent_->transform_.children_;
        s.erase(std::remove(s.begin(), s.end(), root), s.end());
        root->transform_.parent_ = nullptr;
        root->transform_.Touch();
    }
    if (parent) {
        root->transform_.parent_ = &parent->gameObject();
        root->transform_.Touch();
        parent->children_.push_back(root);
        if (!parent->gameObject().inScene_) return;  // part of another detached tree
    } else {
        roots_.push_back(root);
    }
    // The whole subtree is flagged before any OnCreated runs, so a query made from such a call
    // already considers all the objects being added.
    SetInScene(root, true);
    RefreshActivation(root);
}

void World::SetInScene(GameObject* object, bool inScene) {
    SceneChanged();
    sceneComponentsStale_ = true;
    object->inScene_ = inScene;
    for (GameObject* c : object->transform_.children_) SetInScene(c, inScene);
}

// Appending with a fresh serial keeps components_ sorted by serial. The component joins no live
// list here; that happens when RefreshCalls finds it active and enabled.
void World::RegisterComponent(Component* c) {
    SceneChanged();
    sceneComponentsStale_ = true;
    c->serial_ = nextSerial_++;
    components_.push_back(c);
}

void World::UpdateActiveInHierarchy(GameObject* object) {
    object->activeInHierarchy_ = object->ComputeActiveInHierarchy();
    for (GameObject* child : object->transform_.children_) UpdateActiveInHierarchy(child);
}

void World::RefreshActivation(GameObject* object) {
    SceneChanged();
    // The whole subtree's flags first, so that calls made below read the state they are about.
    UpdateActiveInHierarchy(object);
    RefreshCalls(object);
}

// Brings each component's calls in line with the flags already computed, parents before children.
// A disabled component on an active object still gets OnCreated, but OnEnabled waits until it is
// switched on.
void World::RefreshCalls(GameObject* object) {
    const bool active = object->activeInHierarchy();
    // Components may add components or children from their calls: index loops, sizes re-read.
    for (size_t i = 0; i < object->components_.size(); ++i) {
        Component* c = object->components_[i].get();
        if (c->destroyPending_) continue;
        if (active && !c->created_) {
            // Set before the call, so a refresh triggered from inside OnCreated does not create
            // the component twice.
            c->created_ = true;
            c->OnCreated();
            // `active` was read before the call and is now out of date; going on would enable
            // components of an inactive object.
            if (!object->activeInHierarchy()) return;  // the call deactivated its own object
        }
        const bool live = active && c->enabled_ && c->created_;
        if (live && !c->liveEnabled_) {
            // Flag and list membership change before the callback, so a nested refresh sees the
            // new state and does not repeat OnEnabled.
            c->liveEnabled_ = true;
            SyncLive(c);
            c->OnEnabled();
        } else if (!live && c->liveEnabled_) {
            c->liveEnabled_ = false;
            SyncLive(c);
            c->OnDisabled();
        }
    }
    for (size_t i = 0; i < object->transform_.children_.size(); ++i)
        RefreshCalls(object->transform_.children_[i]);
}

namespace {
using RemapTable = std::unordered_map<uint64_t, Referenceable*>;

// Copies one declared value, swapping references found in the table for their copies. A reference
// with no entry points outside the cloned tree and is kept as it is.
void CopyValue(const ValueType& type, void* dst, const void* src, const RemapTable& remap) {
    switch (type.kind) {
        case ValueKind::ObjectRef: {
            const auto& s = *static_cast<const Ref<GameObject>*>(src);
            auto it = remap.find(s.handle().Key());
            *static_cast<Ref<GameObject>*>(dst) =
                it != remap.end() ? Ref<GameObject>(static_cast<GameObject*>(it->second)) : s;
            return;
        }
        case ValueKind::ComponentRef: {
            // Every Ref<T> has the same layout: remap through Ref<Component>.
            const auto& s = *static_cast<const Ref<Component>*>(src);
            auto it = remap.find(s.handle().Key());
            *static_cast<Ref<Component>*>(dst) =
                it != remap.end() ? Ref<Component>(static_cast<Component*>(it->second)) : s;
            return;
        }
        case ValueKind::List: {
            const size_t n = type.listSize(src);
            // The destination is sized first, then filled element by element instead of copied
            // whole, because elements may be references or hold some deeper down.
            type.listResize(dst, n);
            for (size_t i = 0; i < n; ++i)
                CopyValue(*type.element, type.listAt(dst, i), type.listAt(const_cast<void*>(src), i), remap);
            return;
        }
        case ValueKind::Struct:
            // The plain copy settles all ordinary fields at once but leaves references aimed at
            // the originals. The loop then revisits just the field kinds that can contain a
            // reference.
            type.copy(dst, src);
            for (const FieldInfo& f : *type.fields)
                if (f.type->kind == ValueKind::ObjectRef || f.type->kind == ValueKind::ComponentRef ||
                    f.type->kind == ValueKind::List || f.type->kind == ValueKind::Struct)
                    CopyValue(*f.type, f.access(dst), f.Get(src), remap);
            return;
        default:
            type.copy(dst, src);
    }
}

struct ClonePair {
    const GameObject* from;
    GameObject* to;
};
}  // namespace

// Works in two passes because a reference can point forward: a component on the root may refer to
// a child that is not yet cloned when the root is. The copy is attached after both passes, so
// placing it under a part of the original does not make the cloning recurse into itself.
GameObject* World::Instantiate(const GameObject& original, Transform* parent) {
    RemapTable remap;
    std::vector<ClonePair> pairs;
    // Pass 1: objects and empty components, tree shape kept.
    std::function<GameObject*(const GameObject&, GameObject*)> cloneTree = [&](const GameObject& src,
                                                                             GameObject* dstParent) {
        GameObject* dst = NewObject(src.name_);
        dst->tag_ = src.tag_;
        dst->layer_ = src.layer_;
        dst->active_ = src.active_;
        dst->transform_.localPosition_ = src.transform_.localPosition_;
        dst->transform_.localRotation_ = src.transform_.localRotation_;
        dst->transform_.localScale_ = src.transform_.localScale_;
        if (dstParent) {
            dst->transform_.parent_ = dstParent;
            dst->transform_.Touch();
            dstParent->transform_.children_.push_back(dst);
        }
        remap[src.handle().Key()] = dst;
        pairs.push_back({&src, dst});
        for (const auto& c : src.components_) {
            // Components being destroyed, and types without a create function, are left out of the
            // copy. Pass 2 has to skip by exactly the same test.
            if (c->destroyPending_ || !c->type_->create) continue;
            auto copy = c->type_->create();
            Component* raw = copy.get();
            raw->object_ = dst;
            raw->type_ = c->type_;
            raw->enabled_ = c->enabled_;
            dst->components_.push_back(std::move(copy));
            RegisterComponent(raw);
            remap[c->handle().Key()] = raw;
        }
        for (const GameObject* child : src.transform_.children_)
            if (!child->destroyPending_) cloneTree(*child, dst);
        return dst;
    };
    GameObject* root = cloneTree(original, nullptr);
    // Pass 2: declared fields, references remapped into the copy.
    for (const ClonePair& p : pairs) {
        // Index into the copy's components, advanced just for those that were cloned. With A, B
        // and C in the source and B not creatable, the copy holds A and C, so C is matched with
        // index 1.
        size_t j = 0;
        for (const auto& c : p.from->components_) {
            if (c->destroyPending_ || !c->type_->create) continue;
            Component* dst = p.to->components_[j++].get();
            for (const FieldInfo* f : c->type_->AllFields())
                CopyValue(*f->type, f->access(dst), f->Get(c.get()), remap);
        }
    }
    // Joining the scene comes last, so OnCreated and OnEnabled see fields already copied and
    // references already remapped.
    AddToScene(root, parent);
    return root;
}

// Just queues the request; the object stays active and keeps getting calls until
// ProcessDestructions. Asking twice is harmless, since the second Ref reads empty once the first
// has been handled. The delay runs on game time: 0.5 asked at time 2.0 falls due at 2.5. Zero or
// less means the next pass.
void World::Destroy(GameObject* object, float delay) {
    if (!object || object->destroyPending_) return;
    if (delay > 0) {
        delayedDestroy_.push_back({Ref<GameObject>(object), time_.time + delay});
        return;
    }
    pendingDestroy_.emplace_back(object);
}

void World::Destroy(Component* component) {
    if (!component || component->destroyPending_) return;
    pendingComponentDestroy_.emplace_back(component);
}

// The mark goes on the topmost ancestor, because a scene load tests roots alone. The argument must
// not be null.
void World::KeepAcrossLoads(GameObject* root) {
    GameObject* r = root;
    while (r->transform_.parent_) r = r->transform_.parent_;
    r->keepAcrossLoads_ = true;
}

// Safe to reach more than once: the live flag and destroyPending_ are set before their callbacks,
// so a repeated or nested call finds nothing left to do.
void World::RetireComponent(Component* c) {
    SceneChanged();
    if (c->liveEnabled_) {
        c->liveEnabled_ = false;
        SyncLive(c);
        c->OnDisabled();
    }
    if (c->created_ && !c->destroyPending_) {
        c->destroyPending_ = true;
        c->OnDestroyed();
    }
    // Covers a component that was never created: it gets no OnDestroyed but must still be marked
    // for PruneObjects.
    c->destroyPending_ = true;
}

void World::CallDestroyed(GameObject* object) {
    for (size_t i = 0; i < object->transform_.children_.size(); ++i) CallDestroyed(object->transform_.children_[i]);
    for (size_t i = 0; i < object->components_.size(); ++i) RetireComponent(object->components_[i].get());
}

void World::DestroyNow(GameObject* object) {
    // An object destroyed earlier in the same pass, for instance along with its parent, has a
    // released handle and is skipped. Its memory is still there until PruneObjects.
    if (!Ref<GameObject>(object)) return;
    SceneChanged();
    CallDestroyed(object);
    // Detach from the parent or the root list.
    if (GameObject* p = object->transform_.parent_) {
        auto& s = p->transform_.children_;
        s.erase(std::remove(s.begin(), s.end(), object), s.end());
        object->transform_.parent_ = nullptr;
        object->transform_.Touch();
    } else {
        // For the root of a detached tree nothing matches and the list stays as it was.
        roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end());
    }
    // Mark the whole subtree; handles are released so references read as empty from now on.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        o->destroyPending_ = true;
        o->activeInHierarchy_ = false;
        for (auto& c : o->components_) {
            // Ending sequences now destroys their coroutine frames while the owner's memory still
            // exists; the sweep in ResumeSequences would come after PruneObjects.
            StopSequences(c.get());
            HandleTable::Release(c->handle());
        }
        HandleTable::Release(o->handle());
        for (GameObject* ch : o->transform_.children_) stack.push_back(ch);
    }
}

// The component stays in its object's vector, marked, until PruneObjects frees it.
void World::DestroyComponentNow(Component* c) {
    if (!Ref<Component>(c)) return;
    RetireComponent(c);
    StopSequences(c);
    HandleTable::Release(c->handle());
}

// The two conditions differ in started_, so a component is wanted in at most one list. Setting
// started_ and calling this moves it from the start list to the update list, provided updates_ is
// set.
void World::SyncLive(Component* c) {
    SetMembership(startList_, c, c->inStartList_, c->liveEnabled_ && !c->started_);
    SetMembership(updateList_, c, c->inUpdateList_, c->liveEnabled_ && c->started_ && c->updates_);
}

void World::SetMembership(LiveList& list, Component* c, bool& member, bool want) {
    if (member == want) return;
    member = want;
    if (!want) {
        // Nothing is erased here because the list may be in the middle of a walk. The walks check
        // the flag and pass over such entries.
        list.stale = true;
        return;
    }
    // The search reads serials of entries that have left but are not yet compacted, so an entry
    // must never outlive its component.
    auto it = std::lower_bound(list.items.begin(), list.items.end(), c->serial_,
                               [](const Component* x, uint64_t serial) { return x->serial_ < serial; });
    if (it != list.items.end() && *it == c) return;  // left and came back before a compaction
    const size_t at = size_t(it - list.items.begin());
    list.items.insert(it, c);
    // Keeps the cursor on the component being visited. With the cursor at 3 and an insertion at 1,
    // that component moves to 4 and so does the cursor; otherwise the next step would visit it
    // again.
    if (list.cursor != LiveList::kNotWalking && at <= list.cursor) ++list.cursor;
}

void World::Compact(LiveList& list, bool Component::*member) {
    // Erasing during a walk would shift entries under the cursor. The list stays stale, so the
    // compaction after the walk does the work.
    if (!list.stale || list.cursor != LiveList::kNotWalking) return;
    std::erase_if(list.items, [member](const Component* c) { return !(c->*member); });
    list.stale = false;
}

void World::CompactLiveLists() {
    Compact(startList_, &Component::inStartList_);
    Compact(updateList_, &Component::inUpdateList_);
}

// Second half of destruction, run once the calls are over. Lists of raw pointers are filtered
// before the owning vectors, since the filters read destroyPending_ from the very objects about to
// be freed.
void World::PruneObjects() {
    SceneChanged();
    // Destroyed components have left the live lists (retiring clears their flags): drop the entries
    // before the components are freed.
    CompactLiveLists();
    std::erase_if(components_, [](Component* c) { return c->destroyPending_; });
    std::erase_if(sceneComponents_, [](Component* c) { return c->destroyPending_; });
    std::erase_if(objects_, [](GameObject* o) { return o->destroyPending_; });
    // Components destroyed on their own are removed from their (surviving) objects.
    for (GameObject* o : objects_)
        std::erase_if(o->components_, [](const std::unique_ptr<Component>& c) { return c->destroyPending_; });
    std::erase_if(owned_, [](const std::unique_ptr<GameObject>& o) { return o->destroyPending_; });
}

void World::ProcessDestructions() {
    for (auto& d : delayedDestroy_)
        if (d.object && d.due <= time_.time + kTimeEpsilon) {
            pendingDestroy_.push_back(d.object);
            d.object.Reset();
        }
    // Drops the entries just moved over, and also those whose object was destroyed by other means
    // before its delay ran out.
    std::erase_if(delayedDestroy_, [](const DelayedDestroy& d) { return !d.object; });
    if (pendingDestroy_.empty() && pendingComponentDestroy_.empty()) return;
    // Destroyed calls may destroy more: loop until nothing is pending.
    while (!pendingDestroy_.empty() || !pendingComponentDestroy_.empty()) {
        std::vector<Ref<GameObject>> objs;
        // Swapping lets callbacks queue more destructions without disturbing the loop; the outer
        // loop picks those up in the same pass.
        objs.swap(pendingDestroy_);
        for (const Ref<GameObject>& o : objs)
            if (GameObject* live = o.Get()) DestroyNow(live);
        std::vector<Ref<Component>> comps;
        comps.swap(pendingComponentDestroy_);
        for (const Ref<Component>& c : comps)
            if (Component* live = c.Get()) DestroyComponentNow(live);
    }
    PruneObjects();
}

// ---- queries ----

const std::vector<Component*>& World::SceneComponents() const {
    if (!sceneComponentsStale_) return sceneComponents_;
    // Filtering components_ in order keeps creation order without a sort.
    sceneComponents_.clear();
    for (Component* c : components_)
        if (c->object_->inScene_) sceneComponents_.push_back(c);
    sceneComponentsStale_ = false;
    return sceneComponents_;
}

// Answers from the slot's cache while the scene version stands still. The reference is
// short-lived: a later query may grow the table and move it, or refill it, so callers should copy
// from it at once. Disabled components are included, as just the object's activity is tested.
const std::vector<Component*>& World::CachedQuery(size_t slot, bool (*matches)(const Component*)) const {
    if (slot >= queryCache_.size()) queryCache_.resize(slot + 1);
    QueryCache& cache = queryCache_[slot];
    if (cache.version == sceneVersion_) return cache.found;
    cache.found.clear();
    for (Component* c : SceneComponents())
        if (!c->destroyPending_ && c->object_->activeInHierarchy() && matches(c)) cache.found.push_back(c);
    cache.version = sceneVersion_;
    return cache.found;
}

// Appends in creation order without clearing what `out` already holds.
void World::FindObjectsWithTag(std::string_view tag, std::vector<GameObject*>& out) const {
    for (GameObject* o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) out.push_back(o);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    for (GameObject* o : objects_)
        if (o->tag_ == tag && o->activeInHierarchy()) return o;
    return nullptr;
}

GameObject* World::Find(std::string_view nameOrPath) const {
    const size_t slash = nameOrPath.find('/');
    if (slash == std::string_view::npos) {
        for (GameObject* o : objects_)
            if (o->name_ == nameOrPath && o->activeInHierarchy()) return o;
        return nullptr;
    }
    // "A/B/C" splits into the root name "A" and the rest "B/C". If several roots share the name,
    // the next is tried when the rest is not found under one. Activity is not tested here, unlike
    // in the plain name lookup.
    const std::string_view head = nameOrPath.substr(0, slash);
    for (GameObject* r : roots_)
        if (r->name_ == head && !r->destroyPending_)
            if (Transform* t = r->transform_.Find(nameOrPath.substr(slash + 1))) return &t->gameObject();
    return nullptr;
}

// ---- scenes ----

void World::RegisterScene(const std::string& name, SceneBuilder build) { scenes_[name] = std::move(build); }

void World::SetSceneLoader(std::function<bool(World&, const std::string&)> loader) {
    sceneLoader_ = std::move(loader);
}

// Remembers one name: a second request before the load replaces the first, and an empty name
// withdraws it.
void World::LoadScene(const std::string& name) { pendingScene_ = name; }

void World::DoSceneLoad() {
    // The request is taken out before any callback runs, so a LoadScene made during this load is
    // kept for the next frame.
    const std::string name = std::move(pendingScene_);
    pendingScene_.clear();
    // Systems are told while the old objects still exist.
    for (auto& s : systems_) s->SceneUnloading(*this);
    // Collected first because DestroyNow removes entries from roots_.
    std::vector<GameObject*> old;
    for (GameObject* r : roots_)
        if (!r->keepAcrossLoads_) old.push_back(r);
    for (GameObject* r : old) DestroyNow(r);
    // Scheduled calls and sequences of the destroyed scene die with their owners (stale refs).
    PruneObjects();
    // Load time and scene name are set before building, so OnCreated calls in the new scene
    // already read them.
    time_.sceneLoadTime = time_.time;
    currentScene_ = name;
    bool ok = false;
    auto it = scenes_.find(name);
    if (it != scenes_.end()) {
        // A registered builder wins over the loader, even if it fails.
        ok = it->second(*this);
    } else if (sceneLoader_) {
        ok = sceneLoader_(*this, name);
    } else {
        Log::Write("scene '" + name + "' is not registered and no scene loader is set");
    }
    if (!ok) Log::Write("scene '" + name + "' failed to load; the scene is left empty");
}

// ---- scheduled calls ----

void World::Invoke(Component* owner, float delay, std::function<void()> fn, bool realTime) {
    const double now = realTime ? time_.realTime : time_.time;
    // A negative delay counts as zero. The clock choice is stored with the call because the due
    // time has meaning on that clock alone.
    scheduled_.push_back({Ref<Component>(owner), now + std::max(0.0f, delay), nextCallOrder_++, realTime, std::move(fn)});
}

// Empties the owner instead of erasing, so it may be called from a running scheduled call without
// shifting the indices in use there. RunScheduledCalls drops the entries.
void World::CancelInvokes(Component* owner) {
    for (auto& s : scheduled_)
        if (s.owner == owner) s.owner.Reset();
}

size_t World::pendingInvokeCount() const {
    size_t n = 0;
    for (const auto& s : scheduled_)
        if (s.owner) ++n;
    return n;
}

void World::RunScheduledCalls() {
    std::erase_if(scheduled_, [](const ScheduledCall& s) { return !s.owner; });
    if (scheduled_.empty()) return;
    // Due calls in order of due time, then scheduling order; calls scheduled while running wait.
    const uint64_t lastOrder = nextCallOrder_;
    for (;;) {
        // The list is searched afresh for each call, since the previous one may have cancelled or
        // added entries. Due times 1.0, 1.0 and 0.9 with orders 5, 3 and 6 run as 6, 3, 5.
        size_t best = SIZE_MAX;
        for (size_t i = 0; i < scheduled_.size(); ++i) {
            const ScheduledCall& s = scheduled_[i];
            if (!s.owner || s.order >= lastOrder) continue;
            const double now = s.realTime ? time_.realTime : time_.time;
            if (s.due > now + kTimeEpsilon) continue;
            if (best == SIZE_MAX || s.due < scheduled_[best].due ||
                (s.due == scheduled_[best].due && s.order < scheduled_[best].order))
                best = i;
        }
        if (best == SIZE_MAX) break;
        // The function is moved out and the entry emptied before the call: a new Invoke may
        // reallocate the vector, and the entry must not be picked again.
        std::function<void()> fn = std::move(scheduled_[best].fn);
        scheduled_[best].owner.Reset();
        fn();
    }
    std::erase_if(scheduled_, [](const ScheduledCall& s) { return !s.owner; });
}

// ---- sequences ----

World::Sequence* World::FindSequence(uint64_t id) {
    // The pointer holds until sequences_ next changes; callers look the id up again after running
    // game code.
    for (auto& s : sequences_)
        if (s.id == id) return &s;
    return nullptr;
}

// Takes over the coroutine handle. An empty task gives 0, which is never a real id as numbering
// starts at 1. The sequence may already have finished when its id is returned.
uint64_t World::StartSequence(Component* owner, Task task) {
    Task::Handle h = task.Release();
    if (!h) return 0;
    const uint64_t id = nextSequenceId_++;
    // World and id must be in the promise before the first resume, because the first wait is
    // recorded through them.
    h.promise().world = this;
    h.promise().id = id;
    sequences_.push_back({id, Ref<Component>(owner), h});
    ResumeSequence(id);
    return id;
}

void World::ResumeSequence(uint64_t id) {
    Sequence* s = FindSequence(id);
    if (!s || !s->handle) return;
    Task::Handle h = s->handle;
    // A new wait is recorded during the resume. If none is, the state stays None, which
    // ResumeSequences never treats as ready.
    s->wait = WaitKind::None;
    World* prev = gSuspendingWorld;
    gSuspendingWorld = this;
    h.resume();
    gSuspendingWorld = prev;
    s = FindSequence(id);  // the vector may have grown
    if (s && s->handle && s->handle.done()) {
        s->handle.destroy();
        s->handle = {};
    }
    std::erase_if(sequences_, [](const Sequence& q) { return !q.handle; });
}

void World::Suspend(uint64_t id, WaitKind kind, double seconds) {
    Sequence* s = FindSequence(id);
    if (!s) return;
    s->wait = kind;
    // NextFrame compares against this number: a wait begun in frame 10 is not ready in phase 6 of
    // frame 10, but is in frame 11.
    s->readyFrame = time_.frameCount;
    if (kind == WaitKind::GameSeconds) s->wakeAt = time_.time + seconds;
    if (kind == WaitKind::RealSeconds) s->wakeAt = time_.realTime + seconds;
}

void World::StopSequence(uint64_t id) {
    Sequence* s = FindSequence(id);
    if (!s || !s->handle) return;
    Task::Handle h = s->handle;
    // Cleared before destroying, since destructors in the coroutine frame may call back into the
    // world. `s` is not used afterwards.
    s->handle = {};
    h.destroy();
    // During phases 6 and 8 the empty entry stays behind and is dropped by the next sweep.
    if (phase_ != 6 && phase_ != 8) std::erase_if(sequences_, [](const Sequence& q) { return !q.handle; });
}

// Leaves emptied entries in place for a later sweep, so it does not itself shift the vector.
void World::StopSequences(Component* owner) {
    for (auto& s : sequences_) {
        if (s.handle && s.owner.handle() == owner->handle()) {
            Task::Handle h = s.handle;
            s.handle = {};
            h.destroy();
        }
    }
}

size_t World::runningSequenceCount() const {
    size_t n = 0;
    for (const auto& s : sequences_)
        if (s.handle) ++n;
    return n;
}

// Picks the ready sequences first and resumes them afterwards. One started meanwhile waits for a
// later pass, and one stopped meanwhile is no longer found by its id. Timed and next-frame waits
// end in the phase 6 pass, end-of-frame waits in the phase 8 pass.
void World::ResumeSequences(bool endOfFrame) {
    // Drop sequences whose owner is gone.
    for (auto& s : sequences_)
        if (s.handle && !s.owner) {
            s.handle.destroy();
            s.handle = {};
        }
    std::erase_if(sequences_, [](const Sequence& q) { return !q.handle; });
    scratchIds_.clear();
    for (const auto& s : sequences_) {
        bool ready = false;
        switch (s.wait) {
            case WaitKind::GameSeconds: ready = !endOfFrame && s.wakeAt <= time_.time + kTimeEpsilon; break;
            case WaitKind::RealSeconds: ready = !endOfFrame && s.wakeAt <= time_.realTime + kTimeEpsilon; break;
            case WaitKind::EndOfFrame: ready = endOfFrame; break;
            case WaitKind::NextFrame: ready = !endOfFrame && s.readyFrame < time_.frameCount; break;
            case WaitKind::None: break;
        }
        if (ready) scratchIds_.push_back(s.id);
    }
    // Resuming may start or stop sequences: work from a copy of the ids.
    std::vector<uint64_t> ids = scratchIds_;
    for (uint64_t id : ids) ResumeSequence(id);
}

// ---- frame ----

void World::Step(double realDeltaSeconds) {
    inFrame_ = true;
    // With steps of 0.1, the first three frames read time 0, 0.1 and 0.2.
    if (time_.frameCount > 0) {
        time_.realDeltaTime = static_cast<float>(realDeltaSeconds);
        time_.deltaTime = static_cast<float>(realDeltaSeconds * time_.timeScale);
        time_.realTime += realDeltaSeconds;
        time_.time += realDeltaSeconds * time_.timeScale;
    } else {
        // The clock starts at 0 on the first frame, but the frame still has its length: systems that
        // integrate (tweens, physics, particles) take their first step in it.
        time_.realDeltaTime = static_cast<float>(realDeltaSeconds);
        time_.deltaTime = static_cast<float>(realDeltaSeconds * time_.timeScale);
    }

    // StopSequence tests phase_ for 6 and 8, so renumbering the phases means changing it too.
    phase_ = 1;
    for (auto& s : systems_) s->BeginFrame(*this);

    phase_ = 2;
    if (!pendingScene_.empty()) DoSceneLoad();

    phase_ = 3;
    // The walk sees components that become live during it after its cursor (made by a start call).
    for (startList_.cursor = 0; startList_.cursor < startList_.items.size(); ++startList_.cursor) {
        Component* c = startList_.items[startList_.cursor];
        // An earlier start call may have disabled or destroyed this component; its entry is still
        // here, but its flag is cleared.
        if (!c->inStartList_) continue;
        // Marked and moved to the update list before the call, so it gets its first OnUpdate in
        // this same frame unless OnSceneStart switches it off.
        c->started_ = true;
        SyncLive(c);
        c->OnSceneStart();
    }
    // Compact refuses to work while a cursor is set, so the walk must be closed first.
    startList_.cursor = LiveList::kNotWalking;
    CompactLiveLists();

    phase_ = 4;
    // At 1/60 s per step, a frame of 0.04 s runs two steps and carries about 0.0067 s over to the
    // next frame.
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const double fixed = time_.fixedDeltaTime;
    // The tolerance lets 0.05 s give its three steps despite rounding. The cap bounds a long
    // frame: 0.25 s would need 15 steps but gets 8.
    while (fixedAccumulator_ + kTimeEpsilon >= fixed && steps < 8) {
        fixedAccumulator_ -= fixed;
        ++steps;
        for (auto& s : systems_) s->FixedStep(*this, time_.fixedDeltaTime);
        for (auto& s : systems_) s->AfterFixedStep(*this, time_.fixedDeltaTime);
    }
    // A step admitted by the tolerance can leave a tiny negative rest.
    if (fixedAccumulator_ < 0) fixedAccumulator_ = 0;
    if (steps == 8) fixedAccumulator_ = 0;  // too slow to keep up: drop the backlog

    phase_ = 5;
    // Components made during updates are not started, so they wait for next frame.
    for (updateList_.cursor = 0; updateList_.cursor < updateList_.items.size(); ++updateList_.cursor) {
        Component* c = updateList_.items[updateList_.cursor];
        if (!c->inUpdateList_) continue;
        c->OnUpdate();
        // An update that leaves updates_ false takes the component off the list, so later frames
        // do not visit it.
        if (!c->updates_) SyncLive(c);
    }
    updateList_.cursor = LiveList::kNotWalking;
    CompactLiveLists();

    phase_ = 6;
    // Calls run before sequences are gathered, so a sequence started by a call with a zero-second
    // wait goes on in this same phase.
    RunScheduledCalls();
    ResumeSequences(false);
    for (auto& s : systems_) s->LateUpdate(*this);

    phase_ = 7;
    for (auto& s : systems_) s->Render(*this);

    phase_ = 8;
    // Runs before the end-of-frame resume, so sequences of destroyed owners are gone and do not
    // continue. The second pass handles what the resumed ones destroy, before systems see
    // EndFrame.
    ProcessDestructions();
    ResumeSequences(true);
    ProcessDestructions();
    for (auto& s : systems_) s->EndFrame(*this);

    phase_ = 0;
    // Counted at the very end, so all phases of a frame see the same number, which next-frame
    // waits rely on.
    ++time_.frameCount;
    inFrame_ = false;
}

}  // namespace tether

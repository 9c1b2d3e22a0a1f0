/*
 * Keeps each object's pose, its place in the hierarchy and its components. Setters store local
 * values and call Touch, which marks the transform and its descendants stale; getters recompute
 * world values on demand, asking parent after parent up to the root. World poses are written by
 * converting them through the parent's inverse. Changes of parent, active flag or components are
 * passed to the World, which refreshes activation, while contact and trigger events go to the
 * object's own components in order.
 */
#include "platform/core/GameObject.h"

#include <algorithm>
#include <cassert>

#include "platform/core/Log.h"
#include "platform/core/World.h"

namespace tether {

// ---- Transform ----

void Transform::Touch() {
    // Descendants keep their own version_ when this transform moves; they notice through stale_
    // and the new world stamp they get at their next read.
    ++version_;
    ++poseEpoch_;
    MarkStale();
}

void Transform::MarkStale() {
    if (stale_) return;
    stale_ = true;
    cached_ = 0;
    for (GameObject* c : children_) c->transform_.MarkStale();
}

void Transform::Refresh() const {
    // Clears the stale ancestors too, not just this transform. A fresh transform under a stale
    // parent would be missed by the next MarkStale, which stops at the parent, and would keep
    // outdated values.
    for (const Transform* t = this; t && t->stale_; t = t->parent()) {
        t->stale_ = false;
        t->worldStamp_ = ++lastWorldStamp_;
    }
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Touch();
}

Transform* Transform::parent() const { return parent_ ? &parent_->transform_ : nullptr; }

// The cached values below are computed by the same formulas, in the same order, as without a cache: a
// read gives the same bits whether it was cached or not.
Mat4 Transform::localToWorldMatrix() const {
    // Must come before any cached_ bit is set: a bit set while still stale would survive the next
    // MarkStale, which returns early on a stale transform.
    if (stale_) Refresh();
    if (!(cached_ & kCachedMatrix)) {
        const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                           glm::scale(Mat4(1.0f), localScale_);
        cachedMatrix_ = parent_ ? parent_->transform_.localToWorldMatrix() * local : local;
        cached_ |= kCachedMatrix;
    }
    return cachedMatrix_;
}

Mat4 Transform::worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }

Vec3 Transform::position() const {
    // A root's local pose is its world pose, so it needs neither the cache nor a refresh.
    if (!parent_) return localPosition_;
    if (stale_) Refresh();
    if (!(cached_ & kCachedPosition)) {
        cachedPosition_ = parent_->transform_.TransformPoint(localPosition_);
        cached_ |= kCachedPosition;
    }
    return cachedPosition_;
}

Quat Transform::rotation() const {
    if (!parent_) return localRotation_;
    if (stale_) Refresh();
    if (!(cached_ & kCachedRotation)) {
        cachedRotation_ = glm::normalize(parent_->transform_.rotation() * localRotation_);
        cached_ |= kCachedRotation;
    }
    return cachedRotation_;
}

Vec3 Transform::lossyScale() const {
    if (!parent_) return localScale_;
    if (stale_) Refresh();
    if (!(cached_ & kCachedScale)) {
        cachedScale_ = parent_->transform_.lossyScale() * localScale_;
        cached_ |= kCachedScale;
    }
    return cachedScale_;
}

Vec3 Transform::TransformPoint(const Vec3& p) const {
    const Vec3 local = localRotation_ * (localScale_ * p) + localPosition_;
    return parent_ ? parent_->transform_.TransformPoint(local) : local;
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
    // Undoes the parents first, from the root down, then this transform's position, rotation and
    // scale. Without rotation, x = 7 under position 3 and scale 2 gives (7 - 3) / 2 = 2. An axis
    // with zero scale cannot be inverted and yields 0.
    const Vec3 inParent = parent_ ? parent_->transform_.InverseTransformPoint(p) : p;
    const Vec3 unrotated = glm::inverse(localRotation_) * (inParent - localPosition_);
    return {localScale_.x != 0 ? unrotated.x / localScale_.x : 0, localScale_.y != 0 ? unrotated.y / localScale_.y : 0,
            localScale_.z != 0 ? unrotated.z / localScale_.z : 0};
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? parent_->transform_.InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(const Quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->transform_.rotation()) * q) : glm::normalize(q);
    Touch();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    SetPosition(p);
    SetRotation(q);
}

Transform* Transform::GetChild(size_t i) const {
    return i < children_.size() ? &children_[i]->transform_ : nullptr;
}

int Transform::GetSiblingIndex() const {
    const auto& list = parent_ ? parent_->transform_.children_ : object_->world().roots();
    auto it = std::find(list.begin(), list.end(), object_);
    // A parentless object that is not in the World's root list, such as a template's root, gets
    // -1.
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void Transform::SetParent(Transform* newParent, bool keepWorldPose) {
    GameObject* np = newParent ? newParent->object_ : nullptr;
    if (np == parent_) return;
    // Starts at the new parent itself, so making an object its own parent is refused as well.
    for (GameObject* a = np; a; a = a->transform_.parent_) {
        if (a == object_) {
            Log::Write("SetParent refused: '" + object_->name() + "' would become its own ancestor");
            return;
        }
    }
    World& world = object_->world();
    // Read before parent_ changes, because these getters work through the current parent.
    const Vec3 wp = position();
    const Quat wr = rotation();
    const Vec3 ws = lossyScale();

    if (parent_) {
        auto& siblings = parent_->transform_.children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), object_), siblings.end());
    } else {
        auto& roots = world.roots_;
        roots.erase(std::remove(roots.begin(), roots.end(), object_), roots.end());
    }
    parent_ = np;
    const bool wasInScene = object_->inScene_;
    if (np) {
        np->transform_.children_.push_back(object_);
    } else if (object_->inScene_) {
        // Only objects in the scene are listed as roots; a detached part of a template stays out
        // of the list.
        world.roots_.push_back(object_);
    }
    if (keepWorldPose) {
        localPosition_ = np ? np->transform_.InverseTransformPoint(wp) : wp;
        localRotation_ = np ? glm::normalize(glm::inverse(np->transform_.rotation()) * wr) : wr;
        const Vec3 ps = np ? np->transform_.lossyScale() : Vec3(1);
        // Divides by the new parent's scale: world scale 6 under a parent of scale 2 becomes local
        // scale 3. On an axis where the parent's scale is 0 the world scale is stored unchanged.
        localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
    }
    Touch();
    // A child takes over its parent's scene membership; an object moved to the root keeps its own.
    const bool nowInScene = np ? np->inScene_ : wasInScene;
    if (nowInScene != wasInScene) world.SetInScene(object_, nowInScene);
    world.RefreshActivation(object_);
}

// SetParent removes the child from children_, which is what ends the loop. Taking from the back
// means that children A, B, C in the scene join the roots as C, B, A.
void Transform::DetachChildren() {
    while (!children_.empty()) children_.back()->transform_.SetParent(nullptr, true);
}

Transform* Transform::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    // The first name is compared with direct children only. For "a/b", if one child named a has no
    // b, the search goes on to the next child named a.
    for (GameObject* c : children_) {
        if (c->name() == head) {
            if (slash == std::string_view::npos) return &c->transform_;
            if (Transform* t = c->transform_.Find(path.substr(slash + 1))) return t;
        }
    }
    return nullptr;
}

// ---- GameObject ----

GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Write("SetLayer refused on '" + name_ + "': layer " + std::to_string(layer) + " is not in 0..31");
        return;
    }
    layer_ = layer;
}

bool GameObject::ComputeActiveInHierarchy() const {
    // Scene membership and pending destruction are read from this object alone; the parent chain
    // is checked only for its active flags.
    if (!inScene_ || destroyPending_) return false;
    for (const GameObject* o = this; o; o = o->transform_.parent_)
        if (!o->active_) return false;
    return true;
}

void GameObject::SetActive(bool active) {
    if (active_ == active) return;
    active_ = active;
    world_->RefreshActivation(this);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) {
        Log::Write("AddComponent refused on '" + name_ + "': type '" + type.name + "' cannot be created");
        return nullptr;
    }
    auto c = type.create();
    Component* raw = c.get();
    AddComponentInternal(std::move(c), type);
    return raw;
}

void GameObject::AddComponentInternal(std::unique_ptr<Component> c, const TypeInfo& type) {
    Component* raw = c.get();
    // Set before registration and the callbacks, because transform(), world() and type()
    // dereference these pointers.
    raw->object_ = this;
    raw->type_ = &type;
    components_.push_back(std::move(c));
    world_->RegisterComponent(raw);
    if (inScene_) raw->OnAddedAtRunTime();
    if (activeInHierarchy()) world_->RefreshActivation(this);
}

void GameObject::SendContactBegan(const Contact& contact) {
    // Indexes and rereads the size because a callback may add a component and reallocate the
    // vector. One added this way is also reached by this loop if it is active and enabled.
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsActiveAndEnabled()) c->OnContactBegan(contact);
    }
}

void GameObject::SendTriggerEntered(Collider& other) {
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsActiveAndEnabled()) c->OnTriggerEntered(other);
    }
}

}  // namespace tether

#pragma once
// Scene objects and their transforms.
//
// A GameObject is owned by its World. It has a name, a tag, a layer (0..31), an active flag, a
// Transform and the components it owns, in the order they were added. It is active in the scene when
// it is in the scene (not a template) and it and all its ancestors are active.
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Handle.h"
#include "platform/core/Math.h"

namespace tether {

class World;

// Local pose (position, rotation, scale) relative to the parent, ordered children, world pose derived.
// Non-uniform scale under a rotated parent is not sheared: world rotation is the product of rotations.
class Transform {
public:
    GameObject& gameObject() const { return *object_; }

    Vec3 localPosition() const { return localPosition_; }
    Quat localRotation() const { return localRotation_; }
    Vec3 localScale() const { return localScale_; }
    Vec3 localEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }
    void SetLocalScale(const Vec3& s);

    Vec3 position() const;
    Quat rotation() const;
    Vec3 eulerAngles() const { return QuatToEuler(rotation()); }
    Vec3 lossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }
    void SetPositionAndRotation(const Vec3& p, const Quat& q);

    Mat4 localToWorldMatrix() const;
    Mat4 worldToLocalMatrix() const;
    Vec3 TransformPoint(const Vec3& p) const;
    Vec3 InverseTransformPoint(const Vec3& p) const;
    Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
    Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }
    Vec3 forward() const { return TransformDirection({0, 0, 1}); }
    Vec3 up() const { return TransformDirection({0, 1, 0}); }
    Vec3 right() const { return TransformDirection({1, 0, 0}); }

    Transform* parent() const;
    // Reparents at once. keepWorldPose: the object stays where it is in the world; otherwise its local
    // pose is kept. A null parent moves it to the scene root. Refuses (and logs) a cycle.
    void SetParent(Transform* parent, bool keepWorldPose = true);
    size_t childCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const;
    int GetSiblingIndex() const;
    void DetachChildren();
    // Depth-first search of descendants by name ("a/b" paths name a child chain).
    Transform* Find(std::string_view path) const;

    // Bumped whenever this transform's own local pose or parent changes.
    uint64_t version() const { return version_; }
    // Bumped whenever any transform's local pose or parent changes.
    static uint64_t poseEpoch() { return poseEpoch_; }
    // A number that stays the same exactly as long as the world pose does: it changes after any change
    // to this transform's local pose or parent, or to any ancestor's, and never otherwise. Never 0, and
    // never handed out twice, so 0 serves as "not recorded".
    uint64_t worldStamp() const {
        if (stale_) Refresh();
        return worldStamp_;
    }

private:
    friend class GameObject;
    friend class World;
    // Which world values are cached (each is exactly what the uncached formula gives).
    enum : uint8_t { kCachedPosition = 1, kCachedRotation = 2, kCachedScale = 4, kCachedMatrix = 8 };
    void Touch();
    // Drops the cached world values of this transform and its descendants (stale_ set). A stale
    // transform's descendants are all stale, so the walk stops at one already stale.
    void MarkStale();
    // Clears stale_ on this transform and its stale ancestors, giving each a new world stamp.
    void Refresh() const;
    GameObject* object_ = nullptr;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
    static inline uint64_t poseEpoch_ = 0;
    static inline uint64_t lastWorldStamp_ = 0;
    // World values, valid per bit of cached_ while not stale_.
    mutable bool stale_ = true;
    mutable uint8_t cached_ = 0;
    mutable uint64_t worldStamp_ = 0;
    mutable Vec3 cachedPosition_{0, 0, 0};
    mutable Quat cachedRotation_{1, 0, 0, 0};
    mutable Vec3 cachedScale_{1, 1, 1};
    mutable Mat4 cachedMatrix_{1.0f};
};

class GameObject : public Referenceable {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);

    bool activeSelf() const { return active_; }
    // In the scene, not being destroyed, and it and all its ancestors active. Kept by the World
    // (RefreshActivation) whenever any of those changes, so reading it walks nothing.
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool isTemplate() const { return !inScene_; }
    bool destroyPending() const { return destroyPending_; }
    bool keepAcrossLoads() const { return keepAcrossLoads_; }

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    uint64_t serial() const { return serial_; }

    // Adds a component; on an object active in the scene its OnCreated (and OnEnabled) run at once.
    template <class T>
    T* AddComponent() {
        auto c = std::make_unique<T>();
        T* raw = c.get();
        AddComponentInternal(std::move(c), TypeOf<T>());
        return raw;
    }
    Component* AddComponent(const TypeInfo& type);

    // First component of type T on this object (includeDisabled: also switched-off ones).
    template <class T>
    T* GetComponent(bool includeDisabled = true) const {
        for (auto& c : components_)
            if (!c->destroyPending_ && (includeDisabled || c->enabled_))
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyPending_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // This object first, then depth-first in child order. Active objects only unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || activeInHierarchy() || isTemplate())
            if (T* t = GetComponent<T>()) return t;
        for (GameObject* child : transform_.children_)
            if (includeInactive || child->activeSelf())
                if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !active_) return;
        GetComponents<T>(out);
        for (GameObject* child : transform_.children_) child->GetComponentsInChildren<T>(out, includeInactive);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls from the physics module, delivered to this object's active-and-enabled components.
    void SendContactBegan(const Contact& contact);
    void SendTriggerEntered(Collider& other);

private:
    friend class World;
    friend class Transform;
    friend class Component;
    GameObject() = default;
    void AddComponentInternal(std::unique_ptr<Component> c, const TypeInfo& type);
    // activeInHierarchy from the flags and the parent chain.
    bool ComputeActiveInHierarchy() const;

    World* world_ = nullptr;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_ = true;
    bool inScene_ = false;
    bool destroyPending_ = false;
    bool keepAcrossLoads_ = false;
    bool activeInHierarchy_ = false;
    uint64_t serial_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace tether

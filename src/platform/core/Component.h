#pragma once
// Components: the behaviour attached to scene objects.
//
// The World calls a component, in these frame phases (see World.h for the whole frame):
//   OnAddedAtRunTime when code adds it to an object that is already in the scene (AddComponent while
//                    the game runs), before its OnCreated; never for loaded or copied trees. A
//                    component that sizes itself from its object (a box fitted to the mesh) does it here.
//   OnCreated        when its object first becomes active in the scene (at once for a component added
//                    to an active object; parents before children for a copied or loaded tree).
//   OnEnabled/OnDisabled  whenever it becomes, or stops being, active-and-enabled.
//   OnSceneStart     once, before its first OnUpdate (phase 3 of the frame after it was created).
//   OnUpdate         every frame while active and enabled (phase 5, creation order).
//   OnContactBegan   after a physics step, when its body starts touching another (phase 4).
//   OnTriggerEntered after a physics step, when a collider starts overlapping (phase 4).
//   OnDestroyed      at the end of the frame in which its object or it was destroyed (phase 8),
//                    only if OnCreated ran.
// A component belongs to exactly one object, which owns it. Never delete one: use World::Destroy.
#include <string>

#include "platform/core/Handle.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

class GameObject;
class Transform;
class World;
class Collider;
class Rigidbody;

// One contact that began between two bodies. Points are in world space.
struct Contact {
    static constexpr int kMaxPoints = 4;
    GameObject* otherObject = nullptr;  // carries the other body's Rigidbody, or the other collider's own
    Collider* otherCollider = nullptr;
    Collider* thisCollider = nullptr;
    int pointCount = 0;
    Vec3 points[kMaxPoints]{};
    Vec3 normals[kMaxPoints]{};  // pointing from the other body toward this one
};

class Component : public Referenceable {
public:
    using Base = Component;
    ~Component() override;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const TypeInfo& type() const { return *type_; }

    bool enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Its object is active in the scene and the component is enabled.
    bool IsActiveAndEnabled() const;
    bool created() const { return created_; }
    bool started() const { return started_; }
    // Destroy was called; the component goes at the end of the frame.
    bool destroyPending() const { return destroyPending_; }

    // Convenience: sibling lookups on the same object.
    template <class T>
    T* GetComponent() const;

protected:
    Component() = default;
    virtual void OnAddedAtRunTime() {}
    virtual void OnCreated() {}
    virtual void OnEnabled() {}
    virtual void OnDisabled() {}
    virtual void OnSceneStart() {}
    // The base does nothing, and tells the World so: a type that does not override it leaves the
    // frame's update walk after its first call.
    virtual void OnUpdate();
    virtual void OnContactBegan(const Contact&) {}
    virtual void OnTriggerEntered(Collider&) {}
    virtual void OnDestroyed() {}

private:
    friend class World;
    friend class GameObject;
    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool started_ = false;
    bool liveEnabled_ = false;  // OnEnabled delivered and not yet matched by OnDisabled
    // Membership of the World's live lists: live and not started (start list), live and started (update).
    bool inStartList_ = false;
    bool inUpdateList_ = false;
    bool updates_ = true;  // cleared by the base OnUpdate: nothing to call every frame
    bool destroyPending_ = false;
    uint64_t serial_ = 0;  // creation order
};

}  // namespace tether

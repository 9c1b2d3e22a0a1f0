#pragma once
// A headless world with the physics system, builders for bodies and colliders, and a component that
// records every contact and trigger call it gets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/World.h"
#include "platform/physics/Physics.h"

namespace tether::test {

struct PhysicsCall {
    std::string kind;           // "contact" or "trigger"
    std::string receiver;       // object that got the call
    std::string otherObject;    // contact: Contact::otherObject; trigger: the collider's body object
    std::string otherCollider;  // object carrying the other collider
    std::string thisCollider;   // contact only
    int frame = 0;
    int pointCount = 0;
    Vec3 firstPoint{0.0f};
    Vec3 firstNormal{0.0f};  // contact: from the other side toward the receiver
};

class Recorder : public Component {
public:
    static constexpr const char* kTypeName = "Recorder";
    std::vector<PhysicsCall>* log = nullptr;
    const int* frame = nullptr;
    std::function<void(Recorder&, const Contact&)> onContact;
    std::function<void(Recorder&, Collider&)> onTrigger;

protected:
    void OnContactBegan(const Contact& c) override {
        PhysicsCall call{"contact", gameObject().name(), c.otherObject->name(), c.otherCollider->gameObject().name(),
                         c.thisCollider->gameObject().name(), frame ? *frame : 0, c.pointCount,
                         c.pointCount > 0 ? c.points[0] : Vec3(0.0f), c.pointCount > 0 ? c.normals[0] : Vec3(0.0f)};
        if (log) log->push_back(call);
        if (onContact) onContact(*this, c);
    }
    void OnTriggerEntered(Collider& other) override {
        PhysicsCall call{"trigger", gameObject().name(), other.bodyObject().name(), other.gameObject().name(), "",
                         frame ? *frame : 0, 0, Vec3(0.0f), Vec3(0.0f)};
        if (log) log->push_back(call);
        if (onTrigger) onTrigger(*this, other);
    }
};

class PhysicsTest : public ::testing::Test {
protected:
    explicit PhysicsTest(PhysicsSettings settings = {}) : physics(PhysicsSystem::Install(world, std::move(settings))) {
        world.Step(1.0 / 60.0);  // the world's first frame advances no time: from here on a frame is a step
    }

    void Frame(int n = 1) {
        for (int i = 0; i < n; ++i) {
            world.Step(1.0 / 60.0);
            ++frame;
        }
    }

    GameObject* Object(const std::string& name, const Vec3& position, Transform* parent = nullptr) {
        GameObject* o = world.CreateObject(name, parent);
        o->transform().SetPosition(position);
        return o;
    }
    BoxCollider* Box(GameObject* o, const Vec3& size = Vec3(1.0f), bool trigger = false) {
        auto* c = o->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = trigger;
        return c;
    }
    Rigidbody* Body(GameObject* o, bool kinematic = false, bool gravity = true) {
        auto* rb = o->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = gravity;
        return rb;
    }
    Recorder* Record(GameObject* o) {
        auto* r = o->AddComponent<Recorder>();
        r->log = &calls;
        r->frame = &frame;
        return r;
    }
    std::vector<PhysicsCall> CallsTo(const std::string& receiver, const std::string& kind) const {
        std::vector<PhysicsCall> out;
        for (const auto& c : calls)
            if (c.receiver == receiver && c.kind == kind) out.push_back(c);
        return out;
    }

    World world;
    PhysicsSystem& physics;
    std::vector<PhysicsCall> calls;
    int frame = 0;
};

}  // namespace tether::test

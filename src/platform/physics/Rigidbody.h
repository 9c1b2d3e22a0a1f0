#pragma once
// A body simulated by the physics system: its object's pose follows the body (dynamic) or drives it
// (kinematic).
//
// Colliders on the body's object and on its descendants (down to the next object that carries a body
// of its own) make up the body's shape. The body's centre of mass is the volume-weighted centre of
// its solid colliders.
//
// Fields are plain data: the game writes them whenever it likes and the physics system applies what
// changed at the start of the next fixed step (PhysicsSystem::SyncTransforms applies them at once).
// After each step a dynamic body writes its world pose to its transform and its velocities to
// `velocity` and `angularVelocity`. A kinematic body is moved only through its transform (directly
// or through a parent); its velocity fields are left as the game wrote them and are not used.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/TypeInfo.h"

namespace tether {

namespace detail {
struct BodyState;
class PhysicsWorld;
}  // namespace detail

// Per-axis freezing, in world axes. A frozen position axis keeps the body's centre of mass where it
// is along that axis; a frozen rotation axis lets no rotation about it.
enum class RigidbodyConstraints : int32_t {
    None = 0,
    FreezePositionX = 1 << 0,
    FreezePositionY = 1 << 1,
    FreezePositionZ = 1 << 2,
    FreezeRotationX = 1 << 3,
    FreezeRotationY = 1 << 4,
    FreezeRotationZ = 1 << 5,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    All = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int32_t(a) | int32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(int32_t(a) & int32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~int32_t(a) & int32_t(RigidbodyConstraints::All));
}
constexpr bool HasAll(RigidbodyConstraints value, RigidbodyConstraints flags) { return (value & flags) == flags; }

// Data-file names by value, 0..63: "None", "All", "FreezePosition", "FreezeRotation", the single
// flags, and for other combinations the flags joined by '|' in declaration order, groups first
// ("FreezePositionY|FreezeRotation").
std::span<const char* const> EnumNames(RigidbodyConstraints);
// Accepts any '|'-separated list of the names above, in any order, spaces allowed.
std::optional<RigidbodyConstraints> ParseRigidbodyConstraints(std::string_view text);

enum class CollisionDetectionMode : int32_t { Discrete, Continuous };
std::span<const char* const> EnumNames(CollisionDetectionMode);  // "Discrete", "Continuous"

enum class ForceMode : int32_t {
    Force,           // newtons, spread over the next step (mass matters)
    Acceleration,    // units/s^2 over the next step (mass ignored)
    Impulse,         // newton-seconds, at once (mass matters)
    VelocityChange,  // units/s, at once (mass ignored)
};

class Rigidbody : public Component {
public:
    static constexpr const char* kTypeName = "Rigidbody";
    static void Describe(FieldBuilder<Rigidbody>& b) {
        b.Field<&Rigidbody::mass>("mass");
        b.Field<&Rigidbody::drag>("drag");
        b.Field<&Rigidbody::angularDrag>("angularDrag");
        b.Field<&Rigidbody::useGravity>("useGravity");
        b.Field<&Rigidbody::isKinematic>("isKinematic");
        b.Field<&Rigidbody::constraints>("constraints");
        b.Field<&Rigidbody::collisionDetectionMode>("collisionDetectionMode");
    }
    ~Rigidbody() override;

    // Kilograms; values below 1e-6 are treated as 1e-6.
    float mass = 1.0f;
    // Linear damping in 1/s: each step scales the velocity by 1 / (1 + drag * dt).
    float drag = 0.0f;
    // Angular damping, same rule.
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    // Continuous: the body is swept between steps so that fast motion does not tunnel through thin
    // colliders.
    CollisionDetectionMode collisionDetectionMode = CollisionDetectionMode::Discrete;

    // World units per second, world axes, of the centre of mass.
    Vec3 velocity{0.0f};
    // Radians per second about world axes.
    Vec3 angularVelocity{0.0f};

    // Queued for the next fixed step, in world axes through the centre of mass; ignored by a
    // kinematic body. Frozen axes take no part.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    void AddImpulse(const Vec3& impulse) { AddForce(impulse, ForceMode::Impulse); }
    // Queued torque about world axes (newton-metres over the next step, or with Impulse at once).
    void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

    // Whether the physics system currently simulates this body (active, enabled, system present).
    bool isSimulated() const { return state_ != nullptr; }
    // A dynamic body that has been at rest, with everything it touches, for two seconds sleeps: it is
    // not moved until a change to it (a field, its pose, a force, its colliders, a joint) or a moving
    // body or collider touching it wakes it. A kinematic body sleeps once it has stayed put for two
    // steps; moving or changing it wakes it.
    bool IsSleeping() const;

protected:
    void OnEnabled() final;
    void OnDisabled() final;

private:
    friend class PhysicsSystem;
    friend class detail::PhysicsWorld;
    detail::BodyState* state_ = nullptr;  // owned by the PhysicsSystem while simulated
    // Queued since the last step (world axes).
    Vec3 pendingForce_{0.0f};       // newtons
    Vec3 pendingImpulse_{0.0f};     // newton-seconds
    Vec3 pendingTorque_{0.0f};      // newton-metres
    Vec3 pendingSpin_{0.0f};        // torque impulse
};

}  // namespace tether

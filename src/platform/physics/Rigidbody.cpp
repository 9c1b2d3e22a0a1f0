/*
 * Queues forces and torques as running sums, enters and leaves the physics system as the component
 * is enabled and disabled, and turns constraint flags into names and back. Adding a force moves
 * nothing by itself: the sums wait for the next fixed step. Both name directions share one table
 * built on first use, so the parser accepts whatever EnumNames lists.
 */
#include "platform/physics/Rigidbody.h"

#include <array>
#include <string>

#include "platform/core/World.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/PhysicsWorld.h"

namespace tether {

namespace {

constexpr int kConstraintValues = int(RigidbodyConstraints::All) + 1;

// Whole groups are tested before single axes, so a full group gives one word. For v = 58 the
// position bits are 2, giving "FreezePositionY", and the rotation bits are 56, the full group, so
// the result is "FreezePositionY|FreezeRotation".
std::string ConstraintName(int v) {
    if (v == 0) return "None";
    if (v == int(RigidbodyConstraints::All)) return "All";
    static constexpr const char* kAxes[] = {"X", "Y", "Z"};
    std::string out;
    auto add = [&out](const std::string& s) { out += out.empty() ? s : "|" + s; };
    const int pos = v & int(RigidbodyConstraints::FreezePosition);
    const int rot = v & int(RigidbodyConstraints::FreezeRotation);
    if (pos == int(RigidbodyConstraints::FreezePosition)) add("FreezePosition");
    else
        for (int i = 0; i < 3; ++i)
            if (pos & (1 << i)) add(std::string("FreezePosition") + kAxes[i]);
    if (rot == int(RigidbodyConstraints::FreezeRotation)) add("FreezeRotation");
    else
        for (int i = 0; i < 3; ++i)
            if (rot & (1 << (i + 3))) add(std::string("FreezeRotation") + kAxes[i]);
    return out;
}

struct ConstraintNames {
    std::array<std::string, kConstraintValues> text;
    std::array<const char*, kConstraintValues> names;
    ConstraintNames() {
        for (int v = 0; v < kConstraintValues; ++v) {
            text[v] = ConstraintName(v);
            // Points into this object's own `text`, so a copy would keep pointers into the
            // original, and the strings must not change afterwards.
            names[v] = text[v].c_str();
        }
    }
};

const ConstraintNames& Names() {
    static const ConstraintNames names;
    return names;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::span<const char* const> EnumNames(RigidbodyConstraints) { return Names().names; }

std::optional<RigidbodyConstraints> ParseRigidbodyConstraints(std::string_view text) {
    int value = 0;
    bool any = false;
    while (true) {
        const size_t bar = text.find('|');
        const std::string_view part = Trim(text.substr(0, bar));
        // An empty part fails the whole text, so an empty string, a doubled bar or a trailing bar
        // gives nullopt rather than None.
        if (part.empty()) return std::nullopt;
        bool found = false;
        // Every canonical name is a union of single flags, so any listed name may be combined.
        for (int v = 0; v < kConstraintValues && !found; ++v)
            if (part == Names().text[v]) {
                // "FreezeRotation | FreezePositionY" gives 56 | 2 = 58; a repeated name changes
                // nothing and "None" adds no bits.
                value |= v;
                found = true;
            }
        if (!found) return std::nullopt;
        any = true;
        if (bar == std::string_view::npos) break;
        text.remove_prefix(bar + 1);
    }
    if (!any) return std::nullopt;
    return RigidbodyConstraints(value);
}

std::span<const char* const> EnumNames(CollisionDetectionMode) {
    static constexpr const char* kNames[] = {"Discrete", "Continuous"};
    return kNames;
}

Rigidbody::~Rigidbody() = default;

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    // The mass is read at the time of the call: with mass 2, a VelocityChange of 3 queues 6
    // newton-seconds, and changing the mass later does not rescale it.
    const float m = mass > 1e-6f ? mass : 1e-6f;
    switch (mode) {
        case ForceMode::Force: pendingForce_ += force; break;
        case ForceMode::Acceleration: pendingForce_ += force * m; break;
        case ForceMode::Impulse: pendingImpulse_ += force; break;
        case ForceMode::VelocityChange: pendingImpulse_ += force * m; break;
    }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
    if (mode == ForceMode::Impulse || mode == ForceMode::VelocityChange) pendingSpin_ += torque;
    else pendingTorque_ += torque;
}

void Rigidbody::OnEnabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->AddBody(*this);
}

void Rigidbody::OnDisabled() {
    if (auto* physics = world().GetSystem<PhysicsSystem>()) physics->RemoveBody(*this);
    // Cleared so that forces queued before the disable do not act once the body is enabled again.
    pendingForce_ = pendingImpulse_ = pendingTorque_ = pendingSpin_ = Vec3(0.0f);
}

bool Rigidbody::IsSleeping() const {
    return state_ && state_->body->getActivationState() == ISLAND_SLEEPING;
}

}  // namespace tether

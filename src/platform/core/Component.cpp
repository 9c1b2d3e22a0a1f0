/*
 * Turns changes of a component's enabled flag into OnEnabled and OnDisabled calls, paired through
 * liveEnabled_, and forwards transform and world lookups to the owning object.
 */
#include "platform/core/Component.h"

#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace tether {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!created_) return;
    const bool live = enabled_ && object_->activeInHierarchy() && !destroyPending_;
    if (live && !liveEnabled_) {
        // Set before the callback runs, so a SetEnabled(false) made inside OnEnabled finds it true
        // and delivers the matching OnDisabled.
        liveEnabled_ = true;
        object_->world_->SyncLive(this);
        OnEnabled();
    } else if (!live && liveEnabled_) {
        liveEnabled_ = false;
        object_->world_->SyncLive(this);
        OnDisabled();
    }
}

void Component::OnUpdate() {
    updates_ = false;
}

bool Component::IsActiveAndEnabled() const {
    return enabled_ && !destroyPending_ && object_->activeInHierarchy();
}

}  // namespace tether

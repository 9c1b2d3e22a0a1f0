#include "game/feedback/CameraVolume.h"

#include "game/objects/Handle.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/tween/TweenSystem.h"

namespace tether::game {

void CameraVolume::OnTriggerEntered(Collider& other) {
    if (!other.gameObject().GetComponent<Handle>()) return;
    Camera* camera = Camera::Main(world());
    if (!camera) return;
    Transform& t = camera->transform();
    TweenSystem& tweens = TweenSystem::Of(world());
    tweens.Kill(t);
    tweens.Move(t, t.position(), camTargetPos, camTweenSettings);
    Log::Info("CameraVolume: " + ObjectPath(other.gameObject()));
}

}  // namespace tether::game

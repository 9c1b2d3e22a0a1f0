#pragma once
// Engine modules (input, physics, tweens, audio, rendering, services) plug into the frame through a
// System. The World owns its systems and calls their hooks in registration order within each phase.
namespace tether {

class World;

class System {
public:
    virtual ~System() = default;
    // Phase 1: sample input.
    virtual void BeginFrame(World&) {}
    // Phase 4, once per fixed step: step physics and deliver its calls.
    virtual void FixedStep(World&, float /*dt*/) {}
    // Phase 4, after every system's FixedStep of that step: fixed-timing tweens.
    virtual void AfterFixedStep(World&, float /*dt*/) {}
    // Phase 6, after scheduled calls and sequences: tweens and delayed calls.
    virtual void LateUpdate(World&) {}
    // Phase 7: draw, screen captures.
    virtual void Render(World&) {}
    // Phase 8, after destructions took effect.
    virtual void EndFrame(World&) {}
    // Phase 2, before the old scene's objects are destroyed by a scene load.
    virtual void SceneUnloading(World&) {}
};

}  // namespace tether

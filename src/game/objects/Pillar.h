#pragma once
// A pillar of a colour base: lights in the colour of the first base whose line comes near it, shows
// an error colour while a base is in error, and returns to grey when reset. Colours itself through
// "_BaseColor" of its renderer's own material instance.
//
// The bases decide when (line updates, end-point checks, breaks); the pillar keeps its own flags,
// colours, particles, event and pulse. A pillar without a renderer logs once when created and then
// ignores every call.
#include <vector>

#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"

namespace tether::game {

class Pillar : public Component {
  public:
    static constexpr const char* kTypeName = "Pillar";
    static void Describe(FieldBuilder<Pillar>& b) {
        b.Field<&Pillar::renderer>("renderer").Required();
        b.Field<&Pillar::litParticles>("litParticles");
    }

    static inline StaticEvent<> OnPillarLit;
    Ref<MeshRenderer> renderer;
    bool isLit = false;
    bool onErrorMode = false;
    std::vector<Ref<ParticleEffect>> litParticles;
    Color baseColor{0.5f, 0.5f, 0.5f, 1};
    Color litColor{1, 1, 1, 1};

    // Called by each base when it is created; `_baseMaterial` is not used.
    void SetColors(const std::shared_ptr<Material>& _baseMaterial,
                   const std::shared_ptr<Material>& _litMaterial, bool playMode);
    void LightUp(const Color& color);
    void LightUp();
    void Reset();
    // Resets only a pillar lit in `chainColor` (colour equality).
    void Reset(const Color& chainColor);
    void SetErrorState(const Color& errorColor);
    void SetColor(const Color& color);
    bool IsLit() const { return isLit; }
    // World position (the transform keeps it until the pillar or an ancestor moves).
    Vec3 WorldPosition() const;

  protected:
    void OnCreated() override;
    void OnSceneStart() override;

  private:
    bool inert_ = false;
};

}  // namespace tether::game

/*
 * Keeps a pillar's lit and error flags in step with the colour painted on its renderer. Bases call
 * in to light it, mark an error or reset it, and each of these paths ends in SetColor. The two
 * flags are independent: an error repaints a lit pillar but leaves it counted as lit.
 */
#include "game/objects/Pillar.h"

#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/services/Haptics.h"

namespace tether::game {

void Pillar::OnCreated() {
    inert_ = ReportDataProblems(*this);
}

// The bases' SetColors runs when they are created, before this: from here on a reset shows grey.
void Pillar::OnSceneStart() {
    baseColor = Color(0.5f, 0.5f, 0.5f, 1);
}

Vec3 Pillar::WorldPosition() const {
    return transform().position();
}

void Pillar::SetColors(const std::shared_ptr<Material>&, const std::shared_ptr<Material>& _litMaterial,
                       bool playMode) {
    MeshRenderer* r = renderer.Get();
    if (!r) return;
    if (playMode) {
        baseColor = r->material().GetColor(Material::kMainColor);
    } else if (const Material* shared = r->sharedMaterial()) {
        baseColor = shared->GetColor(Material::kMainColor);
    }
    if (_litMaterial) litColor = _litMaterial->GetColor(Material::kMainColor);
}

// The first colour holds until a reset, since a lit pillar returns before litColor changes.
// litColor is stored before the plain LightUp because that paints with it, and the coloured Reset
// later compares against it.
void Pillar::LightUp(const Color& color) {
    if (isLit || inert_) return;
    litColor = color;
    for (const Ref<ParticleEffect>& p : litParticles)
        if (ParticleEffect* effect = p.Get()) {
            effect->SetStartColor(color);
            effect->Play();
        }
    LightUp();
}

void Pillar::LightUp() {
    if (isLit || inert_) return;
    Log::Write("Lighting Up Pillar");
    SetColor(litColor);
    isLit = true;
    OnPillarLit.Raise();
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->LightImpact();
}

// A pillar that is neither lit nor in error is not repainted.
void Pillar::Reset() {
    if (!isLit && !onErrorMode) return;
    SetColor(baseColor);
    isLit = false;
    onErrorMode = false;
}

void Pillar::Reset(const Color& chainColor) {
    if (ColorsEqual(chainColor, litColor)) Reset();
}

void Pillar::SetErrorState(const Color& errorColor) {
    SetColor(errorColor);
    onErrorMode = true;
}

void Pillar::SetColor(const Color& color) {
    if (MeshRenderer* r = renderer.Get()) r->material().SetColor(Material::kMainColor, color);
}

}  // namespace tether::game

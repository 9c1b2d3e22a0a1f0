#pragma once
// The root of one coloured line of the line puzzle.
//
// The line, `linePoints`, runs from the base (point 0) through the bend points where it has wrapped
// around obstacles (oldest first) to the handle (last point). Each move of the handle calls
// UpdateLine: the last point follows the handle, a probe sweep along the handle's path may add one
// bend point, or a side test may remove the newest one; then the line renderer is refilled and the
// pillar passes, the crossing tests and the red colouring run. The line changes nowhere else except
// InitializeLine (scene start and breaks).
//
// What the line means: pillars lit in the base's colour while a line point is near, other bases'
// pillars marked in error, end points claimed on release, validity, breaks at a point, spent moves,
// and the three static events.
//
// Lifetime: created with its level, lives as long as it. The other bases and the obstacles are
// gathered once, when the scene starts. A base with broken level data (a missing reference,
// detectionSteps outside 2..100, a maxChainLength that is not a positive number) logs one line when
// created and then does nothing; the other bases read its line as empty.
#include <memory>
#include <vector>

#include "game/chains/FakeChainManager.h"
#include "game/objects/Handle.h"
#include "game/puzzle/LineCollider.h"
#include "platform/core/Event.h"
#include "platform/core/World.h"
#include "platform/physics/RaycastHit.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleEffect.h"

namespace tether::game {

class EndPoint;
class Obstacle;
class Pillar;

class ColorBase : public Component {
  public:
    static constexpr const char* kTypeName = "ColorBase";
    static void Describe(FieldBuilder<ColorBase>& b) {
        b.Field<&ColorBase::maxChainLength>("maxChainLength");
        b.Field<&ColorBase::handle>("handle").Required();
        b.Field<&ColorBase::lineCollider>("lineCollider").Required();
        b.Field<&ColorBase::obstaclesLayer>("obstaclesLayer");
        b.Field<&ColorBase::endPoint>("endPoint").Required();
        b.Field<&ColorBase::pillarsParent>("pillarsParent").Required();
        b.Field<&ColorBase::fakeChainManager>("fakeChainManager").Required();
        b.Field<&ColorBase::line>("line").Required();
        b.Field<&ColorBase::baseMaterial>("baseMaterial").Required();
        b.Field<&ColorBase::litMaterial>("litMaterial").Required();
        b.Field<&ColorBase::torusRenderer>("torusRenderer").Required();
        b.Field<&ColorBase::endPointRenderer>("endPointRenderer").Required();
        b.Field<&ColorBase::detectionSteps>("detectionSteps");
    }
    static void CheckData(const ColorBase& c, FieldProblems& problems);

    using OnColorBaseValid = StaticEvent<>;
    static inline OnColorBaseValid onColorBaseValid;
    static inline StaticEvent<> onColorBaseBroken;
    static inline StaticEvent<Vec3> onColorBaseBrokenAtPosition;

    static constexpr int32_t kMinDetectionSteps = 2;
    static constexpr int32_t kMaxDetectionSteps = 100;
    static constexpr float kBendOffset = 0.2f;
    static constexpr float kEndPointReach = 2.0f;
    static constexpr float kEndPointScale = 1.2f;

    float maxChainLength = 0;
    Ref<Handle> handle;
    Ref<LineCollider> lineCollider;
    LayerMask obstaclesLayer;
    Ref<GameObject> endPoint;
    Ref<GameObject> pillarsParent;
    Ref<FakeChainManager> fakeChainManager;
    Ref<LineRenderer> line;
    Color errorColor{1, 0, 0, 1};
    std::shared_ptr<Material> baseMaterial;
    std::shared_ptr<Material> litMaterial;
    Ref<MeshRenderer> torusRenderer;
    Ref<MeshRenderer> endPointRenderer;
    std::vector<Vec3> linePoints;
    int32_t detectionSteps = 10;
    Vec3 previousHandlePosition{0.0f};
    Ref<GameObject> lastObstacle;
    float pillarDetectionDistance = 1.0f;
    std::vector<Ref<ColorBase>> otherBases;
    bool isValid = false;
    std::vector<Ref<Obstacle>> obstacles;
    std::vector<Ref<Pillar>> pillarsLitByThisColorBase;

    // ---- the line ----
    void UpdateLine(const Vec3& handlePosition);
    bool WillReachMaxLength(const Vec3& targetHandlePosition) const;
    float GetLineLength() const;
    const std::vector<Vec3>& GetLinePoints() const { return linePoints; }
    Color GetColor() const;
    void ConfigureColors();
    void InitializeLine();
    void StoreOtherBases();
    void StoreObstacles();
    bool ObstacleHit(const Vec3& handlePosition, RaycastHit& hitInfo);
    void AddLinePoint(const RaycastHit& hit);
    bool CanBeRemoved(const Vec3& pointA, const Vec3& pointB, const Vec3& toRemove) const;
    void ReconfigureLine();
    bool IntersectsWithObstacle();
    void SetLineColor(bool intersecting);

    // ---- what the line means ----
    bool CheckForEndPoint();
    void SetAsValid();
    bool IsValid() const { return isValid; }
    bool IsLevelComplete() const;
    void pickedUpAfterValid();
    // Breaks at the ground point (a, b): world x = a, z = b.
    void BreakChain(Vec2 intersectionPoint);
    void BreakChain();
    void CheckOccupiedFalseEndpoint();
    void UnlitLitPillars();
    void UpdateCloseByPillars();
    void CheckForOtherBasesPillars();
    bool CheckForLinePillarCollision(const std::vector<Vec3>& _linePoints);
    void SetErrorState();

    bool inert() const { return inert_; }

  protected:
    void OnCreated() override;
    void OnSceneStart() override;

  private:
    // Every referenced object still there.
    bool ReferencesPresent() const;
    // Not inert, and every referenced object still there; the first time one is found gone, logs the
    // missing fields and turns the base inert for good.
    bool Usable();
    // The same question without turning inert: for the reads, which leave that to the next update.
    bool Live() const { return !inert_ && ReferencesPresent(); }
    Pillar* PillarOfChild(size_t i) const;
    void SpendMove();
    // Puts the handle back at its initial position after a break.
    void ResetHandle();
    Vec3 HandlePosition() const;

    bool inert_ = false;
    // Reused by the per-update passes, never shrunk.
    std::vector<Pillar*> pillarScratch_;
    std::vector<GameObject*> finishScratch_;
    std::vector<ParticleEffect*> particleScratch_;
    std::vector<Vec3> probeScratch_;
    // The pillar of each child of pillarsParent as last found, by child.
    struct ChildPillar {
        tether::Handle child;
        Ref<Pillar> pillar;
    };
    mutable std::vector<ChildPillar> childPillars_;
};

}  // namespace tether::game

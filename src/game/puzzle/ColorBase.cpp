/*
 * Keeps a coloured line between a base and its dragged handle. linePoints holds the path: the base
 * first, then the bends around obstacles, and the handle last. UpdateLine follows a handle move by
 * adding or dropping a bend, copying the path to the line renderer, updating pillars and colouring
 * the line by its crossings. Once the pointer is released near a matching end point,
 * CheckForEndPoint occupies it, snaps the handle there and decides whether the base becomes valid.
 * Picking the handle up again or breaking the chain undoes that and frees the end point.
 */
#include "game/puzzle/ColorBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/chains/FakeChainManager.h"
#include "game/flow/GameController.h"
#include "game/objects/EndPoint.h"
#include "game/objects/Handle.h"
#include "game/objects/Obstacle.h"
#include "game/objects/Pillar.h"
#include "game/puzzle/LineCollider.h"
#include "platform/core/DataCheck.h"
#include "platform/core/Log.h"
#include "platform/input/InputSystem.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/services/Haptics.h"

namespace tether::game {

namespace {
std::string FormatNumber(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(v));
    return text;
}
// Whether a point of the line (only its points, not the segments between them) lies closer than
// `reach` to `at`, in 3D.
bool AnyPointWithin(const std::vector<Vec3>& linePoints, const Vec3& at, float reach) {
    return std::any_of(linePoints.begin(), linePoints.end(),
                       [&](const Vec3& p) { return glm::length(p - at) < reach; });
}
// Ignores height, so a handle held above an end point is measured on the ground plane only.
float PlanarDistance(const Vec3& a, const Vec3& b) {
    return glm::length(Vec2(a.x - b.x, a.z - b.z));
}
}  // namespace

void ColorBase::CheckData(const ColorBase& c, FieldProblems& problems) {
    FindSecondOfItsType(c, problems);
    // Two is the least because ObstacleHit divides the handle's move by detectionSteps - 1.
    if (c.detectionSteps < kMinDetectionSteps || c.detectionSteps > kMaxDetectionSteps)
        problems.Add("detectionSteps", "must be 2 to 100, not " + std::to_string(c.detectionSteps));
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // lengths.
    if (!(c.maxChainLength > 0) || !std::isfinite(c.maxChainLength))
        problems.Add("maxChainLength", "must be a positive number, not " + FormatNumber(c.maxChainLength));
}

// ---- creation and scene start ----

void ColorBase::OnCreated() {
    inert_ = ReportDataProblems(*this);
    if (inert_) return;
    Transform& end = endPoint->transform();
    // Multiplies the authored scale, so running this twice on one end point would enlarge or
    // shrink it twice.
    end.SetLocalScale(end.localScale() * kEndPointScale);
    EndPoint* record = endPoint->GetComponent<EndPoint>();
    if (!record) record = endPoint->AddComponent<EndPoint>();
    ConfigureColors();
    // Read after ConfigureColors, which hands the chain manager its colour. CheckForEndPoint later
    // compares this value with the colour of the base that arrives.
    record->thisColor = fakeChainManager->GetColor();
}

void ColorBase::ConfigureColors() {
    if (!Usable()) return;
    fakeChainManager->Configure(baseMaterial->color(), maxChainLength);
    const bool play = world().isPlaying();
    Transform& pillars = pillarsParent->transform();
    for (size_t i = 0; i < pillars.childCount(); ++i)
        if (Pillar* p = PillarOfChild(i)) p->SetColors(baseMaterial, litMaterial, play);
    for (Renderer* r : {static_cast<Renderer*>(torusRenderer.Get()),
                        static_cast<Renderer*>(endPointRenderer.Get()), static_cast<Renderer*>(line.Get())}) {
        if (play)
            r->SetMaterial(*baseMaterial);
        else
            r->SetSharedMaterial(baseMaterial);
    }
    handle->SetColor(baseMaterial, play);
}

void ColorBase::OnSceneStart() {
    if (!Usable()) return;
    InitializeLine();
    handle->AssociateColorBase(this);
    lineCollider->AssociateColorBase(this);
    // Starts the sweep at the handle's present place, so the first update does not probe a path
    // from some other point.
    previousHandlePosition = HandlePosition();
    StoreOtherBases();
    StoreObstacles();
}

// Drops all bends and leaves the straight line from base to handle, in both linePoints and the
// renderer, which have to hold the same path.
void ColorBase::InitializeLine() {
    if (!Usable()) return;
    const Vec3 base = transform().position(), end = HandlePosition();
    line->SetPositionCount(2);
    line->SetPosition(0, base);
    line->SetPosition(1, end);
    linePoints.clear();
    linePoints.push_back(base);
    linePoints.push_back(end);
}

void ColorBase::StoreOtherBases() {
    std::vector<ColorBase*> all;
    world().FindObjectsOfType(all);
    for (ColorBase* b : all)
        if (b != this) otherBases.emplace_back(b);
}

void ColorBase::StoreObstacles() {
    std::vector<Obstacle*> all;
    world().FindObjectsOfType(all);
    // A snapshot taken at scene start: obstacles created later are not tested for crossings, and
    // destroyed ones are skipped through their Ref.
    obstacles.assign(all.begin(), all.end());
}

bool ColorBase::ReferencesPresent() const {
    return handle && lineCollider && endPoint && pillarsParent && fakeChainManager && line && torusRenderer &&
           endPointRenderer;
}

bool ColorBase::Usable() {
    if (inert_) return false;
    if (ReferencesPresent()) return true;
    // A referenced object destroyed while the level runs: say so once, then stay inert.
    inert_ = true;
    ReportDataProblems(*this);
    return false;
}

// Without a handle the base's own position stands in, which gives a line of zero length.
Vec3 ColorBase::HandlePosition() const {
    const Handle* h = handle.Get();
    return h ? h->transform().position() : transform().position();
}

// The cache is keyed by child index and checked against the child's handle, so a reordered or
// replaced child misses it and is looked up again. A child without a pillar gives null and is
// searched on each call.
Pillar* ColorBase::PillarOfChild(size_t i) const {
    const GameObject& child = pillarsParent->transform().GetChild(i)->gameObject();
    // Components are only ever added after the others, so the first pillar found on this child stays
    // its first until it is destroyed.
    if (i < childPillars_.size() && childPillars_[i].child == child.handle())
        if (Pillar* p = childPillars_[i].pillar.Get(); p && !p->destroyPending()) return p;
    if (childPillars_.size() <= i) childPillars_.resize(i + 1);
    Pillar* p = child.GetComponent<Pillar>();
    childPillars_[i] = {child.handle(), p};
    return p;
}

Color ColorBase::GetColor() const {
    const FakeChainManager* chain = fakeChainManager.Get();
    return chain ? chain->GetColor() : Color::White();
}

// Moves are spent when a base becomes valid, when it is picked up after that, and when its chain
// breaks at a point. Without a GameController nothing is counted.
void ColorBase::SpendMove() {
    if (GameController* gc = GameController::Instance.Get()) gc->DecrementMoves();
}

// ---- the line ----

void ColorBase::UpdateLine(const Vec3& handlePosition) {
    if (!Usable()) return;
    if (linePoints.size() < 2) InitializeLine();
    // The last point is the handle and the one before it the anchor; the obstacle probes below
    // rely on that order.
    linePoints.back() = handlePosition;
    RaycastHit hit;
    if (ObstacleHit(handlePosition, hit)) {
        AddLinePoint(hit);
        lastObstacle = hit.gameObject();
    } else if (linePoints.size() >= 3) {
        // Unwrapping. With the points a, b and h at the end of the path, bend b goes when a sees
        // the handle h directly and CanBeRemoved agrees. One update adds or drops at most one
        // bend, and a bend just added is not tested for removal until a later update.
        const size_t n = linePoints.size();
        const Vec3 a = linePoints[n - 3], b = linePoints[n - 2], h = linePoints[n - 1];
        auto* physics = world().GetSystem<PhysicsSystem>();
        const bool blocked = physics && physics->Linecast(a, h, obstaclesLayer);
        if (!blocked && CanBeRemoved(b, h, b)) linePoints.erase(linePoints.end() - 2);
    }
    ReconfigureLine();
    CheckForOtherBasesPillars();
    bool intersecting = lineCollider->IsIntersecting(otherBases);
    // While the line crosses another line the obstacles are not asked, so they keep their colours.
    if (!intersecting) intersecting = IntersectsWithObstacle();
    // Comes after ReconfigureLine, whose pillar pass can reset error-coloured pillars that carry
    // this base's colour and would wipe the error again.
    if (intersecting) SetErrorState();
    SetLineColor(intersecting);
    // Stored last, because ObstacleHit needs the previous position to sweep from.
    previousHandlePosition = handlePosition;
}

// Casts a fan of lines from the anchor to points along the handle's last move, so an obstacle
// passed between two updates is still found. With 5 steps and a move of 2 along x the step is 0.5,
// and the probes end at 0, 0.5, 1, 1.5 and 2 from the old position.
bool ColorBase::ObstacleHit(const Vec3& handlePosition, RaycastHit& hitInfo) {
    hitInfo = RaycastHit{};
    if (linePoints.size() < 2) return false;
    const Vec3 anchor = linePoints[linePoints.size() - 2];
    const Vec3 d = handlePosition - previousHandlePosition;
    const float length = glm::length(d);
    // A move too short to normalise gets a zero direction, which puts every probe at the previous
    // position instead of dividing by almost nothing.
    const Vec3 u = length > 0.00001f ? d / length : Vec3(0.0f);
    const float step = length / float(detectionSteps - 1);
    if (detectionSteps < 1) return false;
    auto* physics = world().GetSystem<PhysicsSystem>();
    if (!physics) return false;
    // The probes in order, cast one after the other until one hits.
    probeScratch_.clear();
    for (int32_t i = 0; i < detectionSteps; ++i) {
        const float along = float(i) * step;
        // Probes keep the previous handle height and follow the move only in x and z.
        probeScratch_.push_back(previousHandlePosition + Vec3(u.x * along, 0, u.z * along));
    }
    return physics->LinecastEach(anchor, probeScratch_, obstaclesLayer, &hitInfo) >= 0;
}

// Inserts a bend before the handle, pushed away from the obstacle's position so the line does not
// run right through the contact point. For a hit at (3, 0, 4) on an obstacle at the origin the
// length is 5 and the direction (0.6, 0, 0.8), so x grows by 0.6 and z by 0.8 times kBendOffset. A
// height difference between the two makes the sideways push shorter.
void ColorBase::AddLinePoint(const RaycastHit& hit) {
    const Vec3 h = linePoints.back();
    linePoints.pop_back();
    const Vec3 p = hit.point;
    const Transform* t = hit.transform();
    const Vec3 v = t ? p - t->position() : Vec3(0.0f);
    const float len = glm::length(v);
    const Vec3 n = len > 0.00001f ? v / len : Vec3(0.0f);
    linePoints.push_back(Vec3(p.x + kBendOffset * n.x, p.y, p.z + kBendOffset * n.z));
    linePoints.push_back(h);
}

// The bend may go once it and the handle lie in the same quadrant around the last obstacle. With
// the obstacle at (0, 0) in x and z and the bend at (1, 1), a handle at (3, 2) allows it and one
// at (3, -2) does not. The comparisons are strict, so a point level with the obstacle on either
// axis keeps the bend.
bool ColorBase::CanBeRemoved(const Vec3&, const Vec3& pointB, const Vec3& toRemove) const {
    const GameObject* last = lastObstacle.Get();
    if (!last) return false;
    const Vec3 o = last->transform().position();
    const bool x = (toRemove.x > o.x && pointB.x > o.x) || (toRemove.x < o.x && pointB.x < o.x);
    const bool z = (toRemove.z > o.z && pointB.z > o.z) || (toRemove.z < o.z && pointB.z < o.z);
    return x && z;
}

void ColorBase::ReconfigureLine() {
    if (!Usable()) return;
    line->SetPositions(linePoints);
    UpdateCloseByPillars();
}

bool ColorBase::IntersectsWithObstacle() {
    bool any = false;
    // IsCrossed stands before the || so that it runs for each obstacle even after a crossing is
    // found; it also recolours the obstacle, and a skipped one would keep an outdated colour.
    for (const Ref<Obstacle>& ref : obstacles)
        if (Obstacle* o = ref.Get()) any = o->IsCrossed(linePoints) || any;
    return any;
}

void ColorBase::SetLineColor(bool intersecting) {
    if (!Usable()) return;
    line->material().SetColor(Material::kMainColor,
                              intersecting ? errorColor : baseMaterial->GetColor(Material::kMainColor));
}

// Lets a move be judged before it is made, from the positions last given to the renderer. With 6
// units up to the anchor, 5 from there to the target and a maximum of 10, the total of 11 gives
// true; a total equal to the maximum still gives false.
bool ColorBase::WillReachMaxLength(const Vec3& targetHandlePosition) const {
    const LineRenderer* r = line.Get();
    if (!Live() || !r || r->positionCount() < 2) return false;
    // Every segment but the handle's, then the straight distance from the anchor to the target.
    const std::span<const Vec3> toAnchor(r->positions().data(), r->positions().size() - 1);
    const float total =
        LineRenderer::PathLength(toAnchor) + glm::length(targetHandlePosition - toAnchor.back());
    return total > maxChainLength;
}

float ColorBase::GetLineLength() const {
    const LineRenderer* r = line.Get();
    return r ? r->Length() : 0.0f;
}

// ---- pillars ----

void ColorBase::UpdateCloseByPillars() {
    if (!Usable()) return;
    // Looks at all pillars found in the world, not just those under pillarsParent. A pillar
    // already lit in another colour keeps it, as LightUp returns early and Reset(c) acts only on a
    // matching colour.
    pillarScratch_.clear();
    world().FindObjectsOfType(pillarScratch_);
    const Color c = baseMaterial->color();
    for (Pillar* pillar : pillarScratch_) {
        const bool inReach = AnyPointWithin(linePoints, pillar->WorldPosition(), pillarDetectionDistance);
        auto listed = std::find_if(pillarsLitByThisColorBase.begin(), pillarsLitByThisColorBase.end(),
                                   [&](const Ref<Pillar>& r) { return r.Get() == pillar; });
        if (inReach) {
            pillar->LightUp(c);
            // The list records pillars in reach, at most once each, including one that another
            // base lit first. For that reason UnlitLitPillars resets by colour.
            if (listed == pillarsLitByThisColorBase.end()) pillarsLitByThisColorBase.emplace_back(pillar);
        } else {
            pillar->Reset(c);
            if (listed != pillarsLitByThisColorBase.end()) pillarsLitByThisColorBase.erase(listed);
        }
    }
}

// Here the other bases test their own pillars against this base's line, and those in reach turn to
// the error colour.
void ColorBase::CheckForOtherBasesPillars() {
    for (const Ref<ColorBase>& ref : otherBases)
        if (ColorBase* other = ref.Get()) other->CheckForLinePillarCollision(linePoints);
}

bool ColorBase::CheckForLinePillarCollision(const std::vector<Vec3>& _linePoints) {
    if (!Usable()) return false;
    bool any = false;
    Transform& pillars = pillarsParent->transform();
    for (size_t i = 0; i < pillars.childCount(); ++i) {
        Pillar* p = PillarOfChild(i);
        if (!p) continue;
        if (AnyPointWithin(_linePoints, p->WorldPosition(), pillarDetectionDistance)) {
            p->SetErrorState(errorColor);
            any = true;
        } else {
            p->Reset();
        }
    }
    return any;
}

void ColorBase::SetErrorState() {
    if (!Usable()) return;
    Transform& pillars = pillarsParent->transform();
    // Lit pillars keep their colour, so the error marks just the ones the line has not reached.
    for (size_t i = 0; i < pillars.childCount(); ++i)
        if (Pillar* p = PillarOfChild(i); p && !p->isLit) p->SetErrorState(errorColor);
}

void ColorBase::UnlitLitPillars() {
    if (!Usable()) return;
    const Color c = baseMaterial->color();
    for (const Ref<Pillar>& ref : pillarsLitByThisColorBase)
        if (Pillar* p = ref.Get()) p->Reset(c);
}

// Each child has to carry a lit pillar: a child without one gives false, while a parent with no
// children at all counts as complete.
bool ColorBase::IsLevelComplete() const {
    if (!Live()) return false;
    Transform& pillars = pillarsParent->transform();
    for (size_t i = 0; i < pillars.childCount(); ++i) {
        const Pillar* p = PillarOfChild(i);
        if (!p || !p->isLit) return false;
    }
    return true;
}

// ---- end points, validity, breaks ----

bool ColorBase::CheckForEndPoint() {
    if (!Usable()) return false;
    // While the pointer is held the handle is still being dragged, so an end point is not taken
    // merely by passing over it.
    if (auto* input = world().GetSystem<InputSystem>(); input && input->PointerHeld()) return false;
    finishScratch_.clear();
    world().FindObjectsWithTag("Finish", finishScratch_);
    if (finishScratch_.empty()) return false;
    const Vec3 at = HandlePosition();
    const Color color = GetColor();
    bool found = false;
    for (GameObject* f : finishScratch_) {
        const float d = PlanarDistance(at, f->transform().position());
        if (!(d < kEndPointReach)) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", double(d));
        Log::Info(std::string("distance:") + text);
        EndPoint* e = f->GetComponent<EndPoint>();
        // Besides matching the colour, the end point must be free; one occupied earlier, even by
        // this base, is passed over until CheckOccupiedFalseEndpoint releases it.
        if (!e || e->inert() || e->isOccupied || !ColorsEqual(e->thisColor, color)) continue;
        // From here on this is the base's end point: the snap, the particles and the later release
        // all work through it.
        endPoint = f;
        e->isOccupied = true;
        e->associatedEndPoint = this;
        if (e->isDoorMechanic) e->OpenDoor();
        found = true;
    }
    if (!found) return false;
    const Vec3 target = endPoint->transform().position();
    // Centres the handle on the end point but keeps its own height. The line is updated before the
    // completeness check, because that update lights the pillars the check reads.
    handle->transform().SetPosition(Vec3(target.x, at.y, target.z));
    UpdateLine(handle->transform().position());
    if (IsLevelComplete()) {
        Log::Info("Level Complete !!");
        SetAsValid();
    } else {
        SetErrorState();
        Log::Info("Error, level incomplete");
    }
    // True means that an end point was taken, even if unlit pillars kept the base from becoming
    // valid.
    return true;
}

void ColorBase::SetAsValid() {
    if (!Usable()) return;
    isValid = true;
    SpendMove();
    handle->Lock();
    if (auto* haptics = world().GetSystem<Haptics>()) haptics->MediumImpact();
    onColorBaseValid.Raise();
    particleScratch_.clear();
    if (GameObject* end = endPoint.Get()) end->GetComponentsInChildren(particleScratch_);
    const Color c = baseMaterial->color();
    for (ParticleEffect* p : particleScratch_)
        if (p->IsActiveAndEnabled()) {
            p->SetStartColor(c);
            p->Play();
        }
}

void ColorBase::pickedUpAfterValid() {
    if (!Usable() || !isValid) return;
    // Cleared before the event, so a listener that reads isValid already sees the base as open; it
    // also makes a second call return without spending another move.
    isValid = false;
    onColorBaseBroken.Raise();
    UnlitLitPillars();
    handle->enableRenderer();
    CheckOccupiedFalseEndpoint();
    SpendMove();
}

void ColorBase::BreakChain(Vec2 intersectionPoint) {
    if (!Usable()) return;
    SpendMove();
    fakeChainManager->Break(intersectionPoint);
    InitializeLine();
    ResetHandle();
    // The point's y is the ground z, so (2, 5) is reported as (2, 0, 5). The event needs the old
    // isValid and so comes before it is cleared; a base that was not valid breaks without raising
    // it.
    if (isValid) onColorBaseBrokenAtPosition.Raise(Vec3(intersectionPoint.x, 0, intersectionPoint.y));
    isValid = false;
    UnlitLitPillars();
    CheckOccupiedFalseEndpoint();
}

// Unlike the break at a point, this one spends no move and raises onColorBaseBroken whether or not
// the base was valid.
void ColorBase::BreakChain() {
    if (!Usable()) return;
    fakeChainManager->OldBreak();
    ResetHandle();
    isValid = false;
    onColorBaseBroken.Raise();
    UnlitLitPillars();
    // Runs after the handle's reset, so the fresh line is built from the position the handle has
    // then.
    InitializeLine();
    CheckOccupiedFalseEndpoint();
}

void ColorBase::ResetHandle() {
    // The handle jumps home; it does not swing there. The sweep of the update that its reset runs
    // starts at home, or the reset line would wrap whatever lay between the old place and home.
    previousHandlePosition = handle->initialPosition;
    handle->ResetHandle();
}

void ColorBase::CheckOccupiedFalseEndpoint() {
    GameObject* end = endPoint.Get();
    EndPoint* e = end ? end->GetComponent<EndPoint>() : nullptr;
    // Only the base that occupies the end point may free it, so a base whose end point was taken
    // by another leaves it, and its door, untouched.
    if (!e || !e->isOccupied || e->associatedEndPoint.Get() != this) return;
    e->isOccupied = false;
    if (e->isDoorMechanic) e->CloseDoor();
}

}  // namespace tether::game

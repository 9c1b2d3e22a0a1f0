/*
 * Tells whether a line crosses the obstacle's outline and colours the obstacle to match. The 2D
 * outline is laid onto the ground plane in world space and cached with its bounds until the object
 * moves or the outline changes. The crossing test first discards segments by those bounds, then
 * intersects the rest with the outline's edges.
 */
#include "game/objects/Obstacle.h"

#include <algorithm>
#include <cmath>

#include "game/puzzle/LineIntersection.h"
#include "platform/core/DataCheck.h"

namespace tether::game {

void Obstacle::CheckData(const Obstacle& o, FieldProblems& problems) {
    if (!o.gameObject().GetComponent<PolygonCollider2D>())
        problems.Add("polygonCollider", "the object carries no PolygonCollider2D (the obstacle's outline)");
    if (!o.gameObject().GetComponent<MeshRenderer>())
        problems.Add("renderer", "the object carries no MeshRenderer");
}

void Obstacle::OnCreated() {
    inert_ = ReportDataProblems(*this);
}

void Obstacle::OnSceneStart() {
    // Until this runs the outline is empty, so IsCrossed finds no crossing.
    polygonCollider = GetComponent<PolygonCollider2D>();
    renderer = GetComponent<MeshRenderer>();
}

void Obstacle::SetErrorState() {
    if (MeshRenderer* r = renderer.Get()) r->material().SetColor(Material::kMainColor, errorColor);
}

void Obstacle::SetNormalState() {
    if (MeshRenderer* r = renderer.Get()) r->material().SetColor(Material::kMainColor, normalColor);
}

// The returned reference is to the cache, whose contents the next rebuild replaces.
const std::vector<Vec3>& Obstacle::GetCorrectedColliderPoints() {
    const PolygonCollider2D* polygon = polygonCollider.Get();
    // Neither this object nor an ancestor has moved since the last call, and the outline is the
    // same: the same points.
    if (polygon && correctedStamp_ == transform().worldStamp() && correctedFrom_ == polygon->GetPath(0))
        return corrected_;
    corrected_.clear();
    correctedStamp_ = 0;
    if (!polygon) return corrected_;
    const Transform& t = transform();
    const Vec3 scale = t.localScale();
    const float theta = glm::radians(t.localEulerAngles().y);
    const float c = std::cos(theta), s = std::sin(theta);
    const Vec3 origin = t.position();
    for (const Vec2& p : polygon->GetPath(0)) {
        // Outline x and y become world x and z, scaled, then turned by the yaw, then shifted.
        // Point (1, 0) with x scale 2 and yaw 90 degrees becomes (2, 0, 0), then (0, 0, -2) from
        // the origin.
        const Vec3 v(p.x * scale.x, 0, p.y * scale.y);
        corrected_.push_back(Vec3(v.x * c + v.z * s, 0, -v.x * s + v.z * c) + origin);
    }
    // Bounds start at the first point, not at zero, which would stretch them to the world origin.
    // Their y holds world z.
    correctedLo_ = correctedHi_ = corrected_.empty() ? Vec2(0.0f) : Vec2(corrected_[0].x, corrected_[0].z);
    for (const Vec3& q : corrected_) {
        correctedLo_ = glm::min(correctedLo_, Vec2(q.x, q.z));
        correctedHi_ = glm::max(correctedHi_, Vec2(q.x, q.z));
    }
    // The outline and stamp are stored together as the key that the check at the top compares.
    correctedFrom_ = polygon->GetPath(0);
    correctedStamp_ = t.worldStamp();
    return corrected_;
}

bool Obstacle::IsCrossed(const std::vector<Vec3>& linePoints) {
    if (inert_) return false;
    const std::vector<Vec3>& q = GetCorrectedColliderPoints();
    // A crossing lies inside the bounds of both the edge and the line segment, so a segment whose
    // bounds miss the outline's crosses no edge: only the others are tested, in the same order.
    auto mayCross = [&](size_t j) {
        const Vec3 &a = linePoints[j], &b = linePoints[j + 1];
        // With an outline from x 0 to 2, a segment from x 3 to 5 fails because 3 is greater than
        // 2; touching bounds still pass.
        return std::max(a.x, b.x) >= correctedLo_.x && std::min(a.x, b.x) <= correctedHi_.x &&
               std::max(a.z, b.z) >= correctedLo_.y && std::min(a.z, b.z) <= correctedHi_.y;
    };
    bool anyMay = false;
    // One cheap pass over the line spares the loop over all edges when no segment comes near.
    for (size_t j = 0; j + 1 < linePoints.size() && !anyMay; ++j) anyMay = mayCross(j);
    Vec2 ignored;
    if (anyMay)
        for (size_t k = 0; k + 1 < q.size(); ++k) {
            const Line edge(q[k], q[k + 1]);
            for (size_t j = 0; j + 1 < linePoints.size(); ++j)
                if (mayCross(j) &&
                    LineIntersection::FindIntersection(edge, Line(linePoints[j], linePoints[j + 1]), ignored,
                                                       LineIntersection::kTolerance)) {
                    // The first crossing decides the result, so the search ends here.
                    SetErrorState();
                    return true;
                }
        }
    // Every call without a crossing restores the normal colour, which clears an error shown by an
    // earlier one.
    SetNormalState();
    return false;
}

}  // namespace tether::game

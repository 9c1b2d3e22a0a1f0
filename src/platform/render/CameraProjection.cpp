/*
 * Converts between world space, eye space and virtual screen pixels from a plain pose and lens.
 * The matrices serve GL, while the two point conversions work directly from the camera's axes and
 * undo each other. All of them take the field of view through the same clamp, so they agree even
 * for extreme values.
 */
#include "platform/render/CameraProjection.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace tether {

namespace {
float UsableFov(float fovDegrees) {
    if (!(fovDegrees >= CameraProjection::kMinFieldOfView)) return CameraProjection::kMinFieldOfView;  // NaN too
    return std::min(fovDegrees, CameraProjection::kMaxFieldOfView);
}
float TanHalfFov(float fovDegrees) { return std::tan(UsableFov(fovDegrees) * kDegToRad * 0.5f); }
float Aspect(float w, float h) { return h > 0 ? w / h : 1.0f; }
}  // namespace

Mat4 CameraProjection::ViewMatrix() const {
    Vec3 r = Right(), u = Up(), f = Forward();
    // Rows: right, up, -forward; then the translation that puts the camera at the origin.
    Mat4 view(1.0f);
    // GLM indexes column first, so each of these lines fills one row.
    view[0][0] = r.x; view[1][0] = r.y; view[2][0] = r.z;
    view[0][1] = u.x; view[1][1] = u.y; view[2][1] = u.z;
    view[0][2] = -f.x; view[1][2] = -f.y; view[2][2] = -f.z;
    view[3][0] = -glm::dot(r, position);
    view[3][1] = -glm::dot(u, position);
    // Positive because the third row is already -forward: a camera at z = -10 looking along +z
    // gives the world origin eye z = -10, in front of it.
    view[3][2] = glm::dot(f, position);
    return view;
}

Mat4 CameraProjection::ProjectionMatrix() const {
    return glm::perspective(UsableFov(fieldOfView) * kDegToRad, Aspect(screenWidth, screenHeight), nearClip,
                            farClip);
}

Vec3 CameraProjection::WorldToScreenPoint(const Vec3& world) const {
    Vec3 d = world - position;
    float depth = glm::dot(d, Forward());
    float t = TanHalfFov(fieldOfView);
    float aspect = Aspect(screenWidth, screenHeight);
    // A point level with the camera has no projection; the screen centre stands in and avoids
    // dividing by zero.
    if (depth == 0.0f || t == 0.0f) return {screenWidth * 0.5f, screenHeight * 0.5f, depth};
    float ndcX = glm::dot(d, Right()) / (depth * t * aspect);
    float ndcY = glm::dot(d, Up()) / (depth * t);
    return {(ndcX + 1.0f) * 0.5f * screenWidth, (ndcY + 1.0f) * 0.5f * screenHeight, depth};
}

Ray CameraProjection::ScreenPointToRay(Vec2 screen) const {
    float t = TanHalfFov(fieldOfView);
    float aspect = Aspect(screenWidth, screenHeight);
    // On a 1080 wide screen, x = 810 gives 0.5, halfway from the centre to the right edge.
    float ndcX = screenWidth > 0 ? screen.x / screenWidth * 2.0f - 1.0f : 0.0f;
    float ndcY = screenHeight > 0 ? screen.y / screenHeight * 2.0f - 1.0f : 0.0f;
    // A point one unit in front of the camera on the line of sight; scaled by near it lies on the
    // near plane.
    Vec3 along = Right() * (ndcX * t * aspect) + Up() * (ndcY * t) + Forward();
    Ray ray;
    // Uses `along` before it is normalized: its forward part is exactly 1, so the origin lies at
    // depth nearClip even off-centre.
    ray.origin = position + along * nearClip;
    ray.direction = glm::normalize(along);
    return ray;
}

}  // namespace tether

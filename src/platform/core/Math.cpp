#include "platform/core/Math.h"

#include <cmath>
#include <limits>

namespace tether {

bool ColorsEqual(const Color& a, const Color& b) {
    const float dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b, da = a.a - b.a;
    float sum = dr * dr + dg * dg;
    sum = sum + db * db;
    sum = sum + da * da;
    return sum < 9.99999994e-11f;
}

bool VectorsEqual(const Vec3& a, const Vec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    float sum = dx * dx + dy * dy;
    sum = sum + dz * dz;
    return sum < 9.99999994e-11f;
}

Color Lerp(const Color& a, const Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Quat EulerToQuat(const Vec3& e) {
    const Quat qy = glm::angleAxis(e.y * kDegToRad, Vec3(0, 1, 0));
    const Quat qx = glm::angleAxis(e.x * kDegToRad, Vec3(1, 0, 0));
    const Quat qz = glm::angleAxis(e.z * kDegToRad, Vec3(0, 0, 1));
    return qy * qx * qz;
}

namespace {
float Wrap360(float deg) {
    float r = std::fmod(deg, 360.0f);
    if (r < 0) r += 360.0f;
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vec3 QuatToEuler(const Quat& qIn) {
    // For M = Ry(y) Rx(x) Rz(z): m21 = -sin x (row 2? see below), using column-major glm mat3 m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // Element (row r, col c) = m[c][r].
    const float r12 = m[2][1];  // row 1, col 2 = -sin(x)
    float sx = -r12;
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x, y, z;
    if (std::fabs(sx) < 0.9999999f) {
        x = std::asin(sx);
        y = std::atan2(m[2][0], m[2][2]);  // r02 = cos x sin y, r22 = cos x cos y
        z = std::atan2(m[0][1], m[1][1]);  // r10 = cos x sin z, r11 = cos x cos z
    } else {
        // Gimbal lock: fold all of the yaw/roll freedom into y.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        z = 0;
        y = std::atan2(-m[0][2], m[0][0]);  // r20 = -sin y (z = 0), r00 = cos y
    }
    return {Wrap360(x * kRadToDeg), Wrap360(y * kRadToDeg), Wrap360(z * kRadToDeg)};
}

Quat LookRotation(const Vec3& forward, const Vec3& up) {
    const float len = glm::length(forward);
    if (!(len > 1e-12f)) return Quat(1, 0, 0, 0);
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // forward is parallel to the hint: any perpendicular up will do; pick one deterministically.
        const Vec3 alt = std::fabs(f.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(0, 0, f.y > 0 ? -1.0f : 1.0f);
        r = glm::cross(alt, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: local x, y, z
    return glm::normalize(glm::quat_cast(m));
}

int32_t FloatToInt(float value) {
    if (!(value > -2147483904.0f && value < 2147483648.0f)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

int32_t RoundHalfEven(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

}  // namespace tether

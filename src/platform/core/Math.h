#pragma once
// Maths types and the game's shared numeric rules.
//
// Vectors are GLM vectors of 32-bit floats, y up. Rotations are unit quaternions. Angles at this
// interface are in degrees.
#include <cstdint>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tether {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Red() { return {1, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    friend constexpr bool operator==(const Color&, const Color&) = default;  // exact; see ColorsEqual
};

// Approximate equality: (dr^2 + dg^2) + db^2 + da^2 summed in that order in 32-bit floats, < 1e-10f.
bool ColorsEqual(const Color& a, const Color& b);
// Same rule on (dx, dy, dz).
bool VectorsEqual(const Vec3& a, const Vec3& b);

Color Lerp(const Color& a, const Color& b, float t);

// Euler angles in degrees compose as yaw about y, then pitch about x, then roll about z, applied
// roll first: q = Ry(y) * Rx(x) * Rz(z).
Quat EulerToQuat(const Vec3& eulerDegrees);
// Reads a rotation back as Euler angles of the same composition, each in [0, 360).
Vec3 QuatToEuler(const Quat& q);
// Turns local +z onto `forward`, keeping local +y as close to `up` as possible. Identity for a zero
// forward; when forward is parallel to up, another up is chosen.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

// Truncates toward zero. NaN and out-of-range values, positive infinity included, give INT32_MIN,
// as the x86 conversion instruction does.
int32_t FloatToInt(float value);
// Nearest integer, ties to the even neighbour (2.5 -> 2, 3.5 -> 4).
int32_t RoundHalfEven(double value);

constexpr float kDegToRad = 0.017453292519943295f;
constexpr float kRadToDeg = 57.29577951308232f;

}  // namespace tether

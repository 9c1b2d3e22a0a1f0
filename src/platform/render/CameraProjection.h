#pragma once
// Perspective camera maths, with no GL and no scene objects: usable headless and in tests.
//
// Axes: the camera looks along its local +z, local +y is screen up and local +x is screen right, so a
// camera turned 90 degrees about x looks straight down with world +x to the right and world +z up the
// screen. Screen points are virtual screen pixels (origin bottom-left, y up; see VirtualScreen.h).
#include "platform/core/Math.h"
#include "platform/render/Ray.h"
#include "platform/render/VirtualScreen.h"

namespace tether {

struct CameraProjection {
    Vec3 position{0, 0, 0};
    Quat rotation{1, 0, 0, 0};
    // Vertical, degrees; the maths uses it clamped to [kMinFieldOfView, kMaxFieldOfView], so a zero or
    // flat-out value gives a usable view rather than a degenerate matrix.
    static constexpr float kMinFieldOfView = 1.0f;
    static constexpr float kMaxFieldOfView = 179.0f;
    float fieldOfView = 60.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float screenWidth = float(kVirtualScreenWidth);
    float screenHeight = float(kVirtualScreenHeight);

    Vec3 Forward() const { return rotation * Vec3(0, 0, 1); }
    Vec3 Up() const { return rotation * Vec3(0, 1, 0); }
    Vec3 Right() const { return rotation * Vec3(1, 0, 0); }

    // GL matrices: eye space looks down -z, clip depth -1..1. The view matrix mirrors (screen right is
    // local +x), so triangles wound counter-clockwise seen from outside appear clockwise on screen.
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;

    // x, y: virtual screen pixels; z: distance in front of the camera along its forward axis, in world
    // units (negative behind the camera, where x and y are mirrored through the centre).
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    // The ray from the near plane through a screen point, with a unit direction. Every point of the
    // ray maps back to the same screen point.
    Ray ScreenPointToRay(Vec2 screen) const;
};

}  // namespace tether

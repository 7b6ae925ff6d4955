// Rotations in the engine's conventions, and the smoothing helpers.
#include "math.h"

#include <glm/gtc/matrix_access.hpp>

namespace velmora {
namespace {

// Builds rotations from angles, axes and directions, reads Euler angles back, and moves values
// towards a target. Euler multiplies three AngleAxis rotations; EulerAngles undoes that product by
// reading the entries of its matrix and wraps each angle with Wrap360.
float Wrap360(float degrees) {
    // fmod keeps the sign of its input, so -90 stays -90 here and becomes 270 on the next line.
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;  // 359.99995 reads as 0, as a player would expect
    return d;
}

}  // namespace

// The axis may have any length except zero, which cannot be normalized.
Quat AngleAxis(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

Quat Euler(Vec3 degrees) {
    // Z first, then X, then Y, each about the fixed world axes.
    return AngleAxis(degrees.y, kUp) * AngleAxis(degrees.x, kRight) * AngleAxis(degrees.z, kForward);
}

Vec3 EulerAngles(const Quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    auto at = [&](int row, int col) { return m[col][row]; };  // glm is column-major
    // In the Y*X*Z product this entry is minus the sine of the pitch. The clamp keeps a rounded
    // 1.0000001 from making asin return NaN.
    const float sx = glm::clamp(-at(1, 2), -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = std::atan2(at(0, 2), at(2, 2));
        z = std::atan2(at(1, 0), at(1, 1));
    } else {  // looking straight up or down: roll folds into yaw
        // Near 90 degrees of pitch only the combined turn can be recovered: Euler(90, 30, 10)
        // reads back as (90, 20, 0), the same rotation.
        y = std::atan2(-at(2, 0), at(0, 0));
        z = 0;
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    if (glm::length(forward) < 1e-6f) return Quat{1, 0, 0, 0};
    const Vec3 z = glm::normalize(forward);
    Vec3 x = glm::cross(up, z);
    // When up is parallel to forward the cross product vanishes, so a world axis well away from
    // forward takes its place.
    if (glm::length(x) < 1e-6f) x = glm::cross(std::fabs(z.y) < 0.9f ? kUp : kForward, z);
    x = glm::normalize(x);
    const Vec3 y = glm::cross(z, x);
    return glm::quat_cast(glm::mat3(x, y, z));
}

float Angle(Vec3 from, Vec3 to) {
    const float denom = std::sqrt(glm::dot(from, from) * glm::dot(to, to));
    // A zero vector has no direction; the angle counts as 0 instead of dividing by zero.
    if (denom < 1e-15f) return 0;
    return glm::degrees(std::acos(glm::clamp(glm::dot(from, to) / denom, -1.0f, 1.0f)));
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    // A far target is pulled closer to limit the speed: from 0 to 100 with maxSpeed 10 and
    // smoothTime 0.5, maxChange is 5 and the step aims at 5. The real target is kept for the
    // overshoot test.
    const float maxChange = maxSpeed * smoothTime;
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float originalTarget = target;
    target = current - change;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    if ((originalTarget - current > 0.0f) == (output > originalTarget)) {  // never overshoot
        output = originalTarget;
        velocity = deltaTime > 0 ? (output - originalTarget) / deltaTime : 0;
    }
    return output;
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDistance || len == 0.0f) return target;
    return current + d / len * maxDistance;
}

Vec3 SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float deltaTime,
                float maxSpeed) {
    // Per axis, with the speed limit shared out over the axes' share of the distance.
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = Mathf::SmoothDamp(current[i], target[i], velocity[i], smoothTime, deltaTime, maxSpeed);
    return out;
}

}  // namespace velmora

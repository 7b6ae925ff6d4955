// The sun's shadow square, fitted to the view.
#include "app/world/sun_shadow.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {

Mat4 FitSunShadow(const Mat4& cameraViewProjection, float cameraNear, float cameraFar, float reach,
                  Vec3 toSun, int mapSize, float casterReach) {
    // The view's corners at the near plane and at `reach`: the far corners are those of the far
    // plane pulled in along their rays, by how far `reach` lies between the two planes in depth.
    const Mat4 inverse = glm::inverse(cameraViewProjection);
    Vec3 corners[8];
    int n = 0;
    const float t = std::clamp((reach - cameraNear) / std::max(cameraFar - cameraNear, 1e-3f), 0.0f, 1.0f);
    for (float x : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            const glm::vec4 nearH = inverse * glm::vec4(x, y, -1, 1), farH = inverse * glm::vec4(x, y, 1, 1);
            const Vec3 nearPoint = Vec3(nearH) / nearH.w, farPoint = Vec3(farH) / farH.w;
            corners[n++] = nearPoint;
            corners[n++] = nearPoint + (farPoint - nearPoint) * t;
        }
    }
    Vec3 centre{0, 0, 0};
    for (const Vec3& c : corners) centre += c / 8.0f;
    float radius = 0;
    for (const Vec3& c : corners) radius = std::max(radius, glm::distance(c, centre));
    radius = std::ceil(radius);  // whole metres: the square's size does not wobble

    // The sun's axes are fixed (a view from the world's origin towards where the sun's light
    // goes); the square's centre is snapped to the texel grid in them.
    const Vec3 up = std::fabs(toSun.y) > 0.99f ? kForward : kUp;
    const Mat4 view = glm::lookAt(Vec3{0, 0, 0}, -toSun, up);
    const float texel = 2 * radius / static_cast<float>(mapSize);
    const glm::vec4 c = view * glm::vec4(centre, 1);
    const Vec2 snapped{std::round(c.x / texel) * texel, std::round(c.y / texel) * texel};
    const float depth = -c.z;  // of the centre, along the sun's light
    const Mat4 projection = glm::ortho(snapped.x - radius, snapped.x + radius, snapped.y - radius,
                                       snapped.y + radius, depth - radius - casterReach, depth + radius);
    return projection * view;
}

}  // namespace velmora::app

// Debug markers as plain data: spheres and lines in world space that a front end draws on request.
#pragma once

#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"

namespace velmora {

struct Gizmos {
    struct Sphere {
        Vec3 center{0, 0, 0};
        float radius = 0.2f;  // metres
        Color color = Color::Yellow();
    };
    struct Line {
        Vec3 from{0, 0, 0};
        Vec3 to{0, 0, 0};
        Color color = Color::Yellow();
    };

    std::vector<Sphere> spheres;
    std::vector<Line> lines;

    void DrawSphere(Vec3 center, float radius, Color color) { spheres.push_back({center, radius, color}); }
    void DrawLine(Vec3 from, Vec3 to, Color color) { lines.push_back({from, to, color}); }
    void Clear() {
        spheres.clear();
        lines.clear();
    }
};

}  // namespace velmora

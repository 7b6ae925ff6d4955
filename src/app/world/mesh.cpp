// Building the world's triangles.
#include "app/world/mesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/matrix_transform.hpp>

namespace velmora::app {
namespace {

// The cube's faces: outward normal and corners in order round the face.
struct Face {
    Vec3 normal;
    // Neighbours in this list must share an edge, because Box splits the face along the diagonal
    // from corner 0 to corner 2.
    Vec3 corners[4];
};

// The cube is one unit wide about the origin, so the scale in a box's matrix is its full size and
// the translation its centre.
constexpr float kHalf = 0.5f;
const Face kCube[6] = {
    {{1, 0, 0},
     {{kHalf, -kHalf, -kHalf}, {kHalf, kHalf, -kHalf}, {kHalf, kHalf, kHalf}, {kHalf, -kHalf, kHalf}}},
    {{-1, 0, 0},
     {{-kHalf, -kHalf, kHalf}, {-kHalf, kHalf, kHalf}, {-kHalf, kHalf, -kHalf}, {-kHalf, -kHalf, -kHalf}}},
    {{0, 1, 0},
     {{-kHalf, kHalf, -kHalf}, {-kHalf, kHalf, kHalf}, {kHalf, kHalf, kHalf}, {kHalf, kHalf, -kHalf}}},
    {{0, -1, 0},
     {{-kHalf, -kHalf, kHalf}, {-kHalf, -kHalf, -kHalf}, {kHalf, -kHalf, -kHalf}, {kHalf, -kHalf, kHalf}}},
    {{0, 0, 1},
     {{kHalf, -kHalf, kHalf}, {kHalf, kHalf, kHalf}, {-kHalf, kHalf, kHalf}, {-kHalf, -kHalf, kHalf}}},
    {{0, 0, -1},
     {{-kHalf, -kHalf, -kHalf}, {-kHalf, kHalf, -kHalf}, {kHalf, kHalf, -kHalf}, {kHalf, -kHalf, -kHalf}}},
};

// Dividing by a length near zero would give infinities or NaN, so such vectors yield the fallback,
// which callers pass as a unit vector.
Vec3 SafeNormalize(Vec3 v, Vec3 fallback) {
    const float length = glm::length(v);
    return length > 1e-8f ? v / length : fallback;
}

}  // namespace

// Clamping comes first because a value above 1 would not fit in a byte. Rounding is to the nearest
// step: 0.5 becomes 127.5 and is stored as 128.
void PackColor(Color color, uint8_t out[4]) {
    const float channels[4] = {color.r, color.g, color.b, color.a};
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(std::lround(std::clamp(channels[i], 0.0f, 1.0f) * 255.0f));
}

void MeshBuilder::Push(Vec3 p, Vec3 n, const uint8_t rgba[4], Surface surface, float openness) {
    WorldVertex v{};
    v.position = p;
    v.normal = n;
    for (int i = 0; i < 4; ++i) v.rgba[i] = rgba[i];
    v.surface = static_cast<uint8_t>(surface);
    v.variant = variant_;
    v.occlusion = static_cast<uint8_t>(std::lround(std::clamp(openness, 0.0f, 1.0f) * 255.0f));
    out_.push_back(v);
}

// The normal decides the winding, whatever order the corners come in. With a at the origin, b at
// +X and c at +Y, the cross product is +Z; a normal of -Z gives a negative dot product, and b and
// c trade places.
void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Color color, Surface surface) {
    uint8_t rgba[4];
    PackColor(color, rgba);
    // Every triangle winds the same way about the side it faces, so that culling can drop backs.
    if (glm::dot(glm::cross(b - a, c - a), normal) < 0) std::swap(b, c);
    Push(a, normal, rgba, surface);
    Push(b, normal, rgba, surface);
    Push(c, normal, rgba, surface);
}

void MeshBuilder::Box(const Mat4& m, Color color, Surface surface) {
    // The inverse transpose keeps normals at right angles to their faces under uneven scaling and
    // slanting, but not their length, hence the normalizing below. The inverse needs a scale other
    // than zero on every axis.
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(m)));
    for (const Face& f : kCube) {
        Vec3 p[4];
        for (int i = 0; i < 4; ++i) p[i] = Vec3(m * glm::vec4(f.corners[i], 1));
        const Vec3 n = SafeNormalize(normals * f.normal, f.normal);
        Triangle(p[0], p[1], p[2], n, color, surface);
        Triangle(p[0], p[2], p[3], n, color, surface);
    }
}

void MeshBuilder::Box(Vec3 centre, Vec3 size, Color color, Surface surface) {
    Box(glm::scale(glm::translate(Mat4(1), centre), size), color, surface);
}

void MeshBuilder::Cylinder(const Mat4& m, int sides, Color color, Surface surface) {
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(m)));
    sides = std::max(sides, 3);
    const auto place = [&](Vec3 p) { return Vec3(m * glm::vec4(p, 1)); };
    const Vec3 left = place({-0.5f, 0, 0}), right = place({0.5f, 0, 0});
    const Vec3 axis = SafeNormalize(normals * kRight, kRight);
    for (int s = 0; s < sides; ++s) {
        const float a0 = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
        const float a1 = 6.2831853f * static_cast<float>(s + 1) / static_cast<float>(sides);
        const Vec3 r0{0, 0.5f * std::cos(a0), 0.5f * std::sin(a0)},
            r1{0, 0.5f * std::cos(a1), 0.5f * std::sin(a1)};
        const Vec3 side = SafeNormalize(normals * ((r0 + r1) * 0.5f), kUp);
        const Vec3 p0 = place(r0 - Vec3{0.5f, 0, 0}), p1 = place(r1 - Vec3{0.5f, 0, 0});
        const Vec3 q0 = place(r0 + Vec3{0.5f, 0, 0}), q1 = place(r1 + Vec3{0.5f, 0, 0});
        Triangle(p0, q0, q1, side, color, surface);
        Triangle(p0, q1, p1, side, color, surface);
        Triangle(left, p1, p0, -axis, color, surface);
        Triangle(right, q0, q1, axis, color, surface);
    }
}

// The corners must go round the outline, since both triangles share the diagonal from a to c.
// Either direction will do, as Triangle settles the winding.
void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color, Surface surface) {
    const Vec3 n = SafeNormalize(normal, kUp);
    Triangle(a, b, c, n, color, surface);
    Triangle(a, c, d, n, color, surface);
}

void MeshBuilder::ShadedQuad(const Vec3 (&corners)[4], Vec3 normal, Color color, Surface surface,
                             const float (&openness)[4]) {
    const Vec3 n = SafeNormalize(normal, kUp);
    uint8_t rgba[4];
    PackColor(color, rgba);
    int order[6] = {0, 1, 2, 0, 2, 3};
    if (glm::dot(glm::cross(corners[1] - corners[0], corners[2] - corners[0]), n) < 0) {
        std::swap(order[1], order[2]);
        std::swap(order[4], order[5]);
    }
    for (int i : order) Push(corners[i], n, rgba, surface, openness[i]);
}

void MeshBuilder::Disc(Vec3 centre, Vec3 normal, float radius, int sides, Color color, Surface surface) {
    const Vec3 n = SafeNormalize(normal, kUp);
    // The helper must not be nearly parallel to the normal, or their cross product would vanish. A
    // disc lying flat therefore takes kRight in place of kUp.
    const Vec3 helper = std::fabs(n.y) < 0.9f ? kUp : kRight;
    const Vec3 u = glm::normalize(glm::cross(n, helper)), v = glm::cross(n, u);
    sides = std::max(sides, 3);
    for (int s = 0; s < sides; ++s) {
        const float a0 = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
        // For the last side this is a full turn, which closes the rim on the first point.
        const float a1 = 6.2831853f * static_cast<float>(s + 1) / static_cast<float>(sides);
        Triangle(centre, centre + (u * std::cos(a0) + v * std::sin(a0)) * radius,
                 centre + (u * std::cos(a1) + v * std::sin(a1)) * radius, n, color, surface);
    }
}

void MeshBuilder::Sprite(Vec3 centre, float halfSize, Vec3 right, Vec3 up, Color color, float turnDegrees) {
    const float t = glm::radians(turnDegrees);
    // Both axes turn together, so the square keeps its shape: at 90 degrees r points along up and
    // u against right. The facing comes from the unturned axes, as a turn within the plane does
    // not alter it.
    const Vec3 r = (right * std::cos(t) + up * std::sin(t)) * halfSize;
    const Vec3 u = (up * std::cos(t) - right * std::sin(t)) * halfSize;
    const Vec3 facing = SafeNormalize(glm::cross(right, up), kForward);
    Quad(centre - r - u, centre + r - u, centre + r + u, centre - r + u, facing, color, Surface::Glow);
}

void MeshBuilder::Burst(Vec3 centre, float radius, Vec3 right, Vec3 up, int rays, Color color,
                        float turnDegrees) {
    rays = std::max(rays, 3);
    const Vec3 facing = SafeNormalize(glm::cross(right, up), kForward);
    uint8_t heart[4], tip[4];
    PackColor(color, heart);
    // The same colour at zero alpha, so each ray fades out from the centre without shifting in
    // hue.
    PackColor(Color{color.r, color.g, color.b, 0}, tip);
    for (int i = 0; i < rays; ++i) {
        // Rays of two lengths, so that the star does not read as a regular badge.
        const float a =
            glm::radians(turnDegrees) + 6.2831853f * static_cast<float>(i) / static_cast<float>(rays);
        const float length = radius * (i % 2 ? 0.6f : 1.0f);
        // Half the angle between rays, so neighbours meet at a common flank point: six rays lie 60
        // degrees apart, with flanks 30 degrees to each side.
        const float spread = 3.1415927f / static_cast<float>(rays);
        const Vec3 out = (right * std::cos(a) + up * std::sin(a)) * length;
        const Vec3 left = (right * std::cos(a - spread) + up * std::sin(a - spread)) * (radius * 0.28f);
        const Vec3 rightSide = (right * std::cos(a + spread) + up * std::sin(a + spread)) * (radius * 0.28f);
        // Pushed directly because Triangle takes one colour for all three corners, while here the
        // centre differs from the tips. That leaves the winding to this order: both halves go
        // round from the lower angle to the higher, in agreement with facing.
        Push(centre, facing, heart, Surface::Glow);
        Push(centre + left, facing, tip, Surface::Glow);
        Push(centre + out, facing, tip, Surface::Glow);
        Push(centre, facing, heart, Surface::Glow);
        Push(centre + out, facing, tip, Surface::Glow);
        Push(centre + rightSide, facing, tip, Surface::Glow);
    }
}

void MeshBuilder::Beam(Vec3 a, Vec3 b, float width, Vec3 eye, Color color) {
    const Vec3 along = b - a;
    // Ends this close together give no usable direction, so nothing is added.
    if (glm::length(along) < 1e-4f) return;
    const Vec3 toEye = eye - (a + b) * 0.5f;
    // Square to both the beam and the line to the eye, so the strip shows its full width from
    // there. Seen end-on the cross product vanishes and kRight stands in.
    const Vec3 side = SafeNormalize(glm::cross(along, toEye), kRight) * (width * 0.5f);
    const Vec3 facing = SafeNormalize(glm::cross(side, along), kUp);
    Quad(a - side, b - side, b + side, a + side, facing, color, Surface::Glow);
}

void BuildPartMesh(std::vector<WorldVertex>& out) {
    // A cube with its edges and corners bevelled: each face inset by `c`, a slanted strip along
    // each edge and a triangle at each corner.
    constexpr float c = 0.14f;
    constexpr float h = 0.5f;
    MeshBuilder mesh(out);
    const Color white = Color::White();
    for (int axis = 0; axis < 3; ++axis) {
        for (float s : {-1.0f, 1.0f}) {
            Vec3 n{0, 0, 0};
            n[axis] = s;
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Vec3 p[4];
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (int i = 0; i < 4; ++i) {
                p[i][axis] = s * h;
                p[i][u] = corners[i][0] * (h - c);
                p[i][v] = corners[i][1] * (h - c);
            }
            mesh.Quad(p[0], p[1], p[2], p[3], n, white);
            // The strips between this face and its neighbours along u and v.
            for (int edge = 0; edge < 2; ++edge) {
                const int along = edge == 0 ? u : v, across = edge == 0 ? v : u;
                for (float t : {-1.0f, 1.0f}) {
                    Vec3 a, b, a2, b2, en{0, 0, 0};
                    a[axis] = b[axis] = s * h;
                    a[along] = b[along] = t * (h - c);
                    a[across] = -(h - c);
                    b[across] = h - c;
                    a2 = a;
                    b2 = b;
                    a2[axis] = b2[axis] = s * (h - c);
                    a2[along] = b2[along] = t * h;
                    en[axis] = s;
                    en[along] = t;
                    // Each edge strip is shared by two faces: only the face with the lower axis
                    // number makes it.
                    if (along < axis) continue;
                    mesh.Quad(a, b, b2, a2, glm::normalize(en), white);
                }
            }
        }
    }
    for (float x : {-1.0f, 1.0f})
        for (float y : {-1.0f, 1.0f})
            for (float z : {-1.0f, 1.0f}) {
                const Vec3 a{x * h, y * (h - c), z * (h - c)}, b{x * (h - c), y * h, z * (h - c)},
                    d{x * (h - c), y * (h - c), z * h};
                mesh.Quad(a, b, d, d, glm::normalize(Vec3{x, y, z}), white);
            }
}

// Takes the vertices in their stored order without rewinding them, so a mirroring matrix would
// turn the triangles inside out, unlike in Box. The tint multiplies the vertex colours, and alpha
// comes from the tint alone.
void MeshBuilder::Model(const ModelMesh& mesh, const Mat4& m, Color tint) {
    const glm::mat3 normals = glm::transpose(glm::inverse(glm::mat3(m)));
    uint8_t rgba[4];
    for (const ModelVertex& v : mesh.vertices) {
        PackColor(Color{v.color.x * tint.r, v.color.y * tint.g, v.color.z * tint.b, tint.a}, rgba);
        Push(Vec3(m * glm::vec4(v.position, 1)), SafeNormalize(normals * v.normal, kUp), rgba, Surface::Lit);
    }
}

}  // namespace velmora::app

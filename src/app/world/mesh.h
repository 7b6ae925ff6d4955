// The world's geometry on the CPU side: the one vertex format of everything the world view draws,
// and a builder of flat-shaded boxes, quads, discs, sprites, beams and placed weapon models.
#pragma once

#include <cstdint>
#include <vector>

#include "app/render/weapon_models.h"
#include "platform/core/color.h"
#include "platform/core/math.h"

namespace velmora::app {

// How the world's shader treats a triangle.
enum class Surface : uint8_t {
    Lit = 0,     // sun, sky and fog
    Glow = 1,    // its own colour, unlit (flashes, tracers)
    Ground = 2,  // lit, with paving lines
    Facade = 3,  // lit, with a wall's material, windows, ledges and a shop front on its walls
};

struct WorldVertex {
    Vec3 position;  // world metres
    Vec3 normal;    // unit length
    uint8_t rgba[4];
    uint8_t surface;
    uint8_t variant;    // which look of its surface (a facade's material and window style)
    uint8_t occlusion;  // 255 open to the sky .. 0 fully shut in (corners where walls meet the street)
    uint8_t pad;
};
static_assert(sizeof(WorldVertex) == 32);

// One rigid part of a figure, drawn as an instance of the shared part mesh: the unit part
// ([-0.5, 0.5] on each axis) placed by `placement`, in its colour.
struct PartInstance {
    Mat4 placement{1};
    uint8_t rgba[4] = {255, 255, 255, 255};
    uint8_t surface = 0, variant = 0, occlusion = 255, pad = 0;
};
static_assert(sizeof(PartInstance) == 72);

// The shared part's triangles: a box with its edges cut off, so that limbs and heads read as
// rounded in the light, in unit size, white.
void BuildPartMesh(std::vector<WorldVertex>& out);

// Appends triangles to a vertex list (three vertices a triangle); the list keeps its capacity
// from frame to frame, so that building anew each frame allocates nothing once it has grown.
class MeshBuilder {
  public:
    explicit MeshBuilder(std::vector<WorldVertex>& out) : out_(out) {}

    // The look variant of the triangles that follow (see WorldVertex::variant).
    void SetVariant(uint8_t variant) { variant_ = variant; }

    // A unit cube ([-0.5, 0.5] on each axis) placed by `m`.
    void Box(const Mat4& m, Color color, Surface surface = Surface::Lit);
    // An upright box of `size` metres centred at `centre`.
    void Box(Vec3 centre, Vec3 size, Color color, Surface surface = Surface::Lit);
    // A unit cylinder (radius 0.5 round the X axis, from x -0.5 to 0.5) of `sides` flat sides,
    // with its end caps, placed by `m`.
    void Cylinder(const Mat4& m, int sides, Color color, Surface surface = Surface::Lit);
    // A flat piece with corners a, b, c, d in order round its edge, facing `normal`.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, Color color, Surface surface = Surface::Lit);
    // The same with the sky's share at each corner (1 open .. 0 shut in), blended across the quad.
    void ShadedQuad(const Vec3 (&corners)[4], Vec3 normal, Color color, Surface surface,
                    const float (&openness)[4]);
    // A flat disc of `radius` metres facing `normal`, made of `sides` triangles.
    void Disc(Vec3 centre, Vec3 normal, float radius, int sides, Color color, Surface surface = Surface::Lit);
    // A square `halfSize` metres from centre to edge in the plane of `right` and `up` (the
    // camera's axes for a sprite that faces the view), turned `turnDegrees` in that plane.
    void Sprite(Vec3 centre, float halfSize, Vec3 right, Vec3 up, Color color, float turnDegrees = 0);
    // A glowing star of `rays` points `radius` metres long in the plane of `right` and `up`,
    // `color` at its heart fading to nothing at the tips, turned `turnDegrees` in that plane.
    void Burst(Vec3 centre, float radius, Vec3 right, Vec3 up, int rays, Color color, float turnDegrees = 0);
    // A flat ribbon `width` metres wide from `a` to `b`, turned about its length to face `eye`.
    void Beam(Vec3 a, Vec3 b, float width, Vec3 eye, Color color);
    // A weapon model's triangles placed by `m`, their colours times `tint`.
    void Model(const ModelMesh& mesh, const Mat4& m, Color tint = Color::White());

    size_t size() const { return out_.size(); }

  private:
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 normal, Color color, Surface surface);
    void Push(Vec3 p, Vec3 n, const uint8_t rgba[4], Surface surface, float openness = 1);

    std::vector<WorldVertex>& out_;
    uint8_t variant_ = 0;
};

// Colour channels as bytes, clamped to 0..1 first.
void PackColor(Color color, uint8_t out[4]);

}  // namespace velmora::app

// Antialiased shapes as triangles: every filled edge gets a one-pixel fringe fading to clear.
#include "app/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace velmora::app {
namespace {

// Gathers shapes into shared vertex and index lists, cut into commands that each cover one run of
// indices under one clip. A shape gets its command from Triangles(), appends its geometry and then
// stretches the command's indexCount to the end of the index list, so neighbours under the same
// clip share a command. Rounded shapes first become point paths, which FillConvex and
// StrokePolyline turn into triangles with fading borders. Coordinates are in pixels with y growing
// downwards. While shapesKept_ is off the drawing calls add nothing, but the clip stack still
// works.
constexpr float kFringe = 1.0f;  // pixels over which an edge fades out

// Clamped before the cast, because a byte would wrap: 1.2 would give 306 and end up as 50.
uint8_t Channel(float v) {
    return static_cast<uint8_t>(std::lround(Mathf::Clamp01(v) * 255.0f));
}

// Shoelace formula. With y growing downwards the result is positive for points that run clockwise
// on the screen; PointNormals needs only the sign.
float SignedArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2& u = p[i];
        const Vec2& w = p[(i + 1) % n];
        a += u.x * w.y - w.x * u.y;
    }
    return a * 0.5f;
}

// Outward normals at each point, scaled so that an offset along them keeps edges parallel.
std::vector<Vec2> PointNormals(const std::vector<Vec2>& p, bool closed) {
    const size_t n = p.size();
    // The edge normals below point outwards for a clockwise loop; the sign turns them round for
    // the other direction, so that a fringe does not grow inwards.
    const float orientation = closed && SignedArea(p) < 0 ? -1.0f : 1.0f;
    std::vector<Vec2> edge(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        // The last point of an open line has no edge after it and takes the direction of the edge
        // before.
        Vec2 d = (closed || j != 0) ? p[j] - p[i] : p[i] - p[(i + n - 1) % n];
        const float len = glm::length(d);
        // Two points in the same place give no direction; a fixed one avoids dividing by zero.
        d = len > 0 ? d / len : Vec2{1, 0};
        edge[i] = Vec2{d.y, -d.x} * orientation;
    }
    std::vector<Vec2> normals(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 a = (closed || i > 0) ? edge[(i + n - 1) % n] : edge[i];
        Vec2 b = (closed || i + 1 < n) ? edge[i] : edge[(i + n - 1) % n];
        Vec2 m = (a + b) * 0.5f;
        const float d2 = glm::dot(m, m);
        // The mean of two unit normals is shorter than 1 at a bend, and dividing by its squared
        // length makes up for that. At a right angle (0,-1) and (1,0) average to (0.5,-0.5), d2 is
        // 0.5 and the result is (1,-1), which moves both edges by exactly 1. The cap of 16 keeps
        // the spike at a very sharp corner to at most 4 times the offset.
        if (d2 > 1e-6f) m *= std::min(1.0f / d2, 16.0f);
        normals[i] = m;
    }
    return normals;
}

}  // namespace

// Red sits in the lowest byte and alpha in the highest, so opaque red is 0xFF0000FF.
uint32_t PackColor(Color c) {
    return static_cast<uint32_t>(Channel(c.r)) | static_cast<uint32_t>(Channel(c.g)) << 8 |
           static_cast<uint32_t>(Channel(c.b)) << 16 | static_cast<uint32_t>(Channel(c.a)) << 24;
}

Color Lighten(Color c, float amount) {
    return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount, c.a};
}

Color Darken(Color c, float amount) {
    return {c.r * (1 - amount), c.g * (1 - amount), c.b * (1 - amount), c.a};
}

// Replaces the alpha and does not multiply it; the fringes rely on this to keep their colour while
// fading to 0.
Color WithAlpha(Color c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

// The clip stack is emptied too, so a push without its pop cannot carry over into what is drawn
// next.
void DrawList::Clear() {
    vertices_.clear();
    indices_.clear();
    commands_.clear();
    models_.clear();
    clips_.clear();
}

PixelRect DrawList::CurrentClip() const {
    return clips_.empty() ? PixelRect{} : clips_.back();
}

// Each entry is stored already cut to the one below it, so the top of the stack is the whole clip
// in force and a pop brings the outer one back.
void DrawList::PushClip(PixelRect rect) {
    if (!clips_.empty()) {
        const PixelRect& outer = clips_.back();
        const Vec2 lo = glm::max(rect.min, outer.min);
        const Vec2 hi = glm::min(rect.max(), outer.max());
        // Rectangles that do not meet would give a negative size: an outer edge at 100 and an
        // inner start at 150 make -50, which becomes 0 here.
        rect = {lo, glm::max(hi - lo, Vec2{0, 0})};
        if (rect.size.x == 0 || rect.size.y == 0) rect.size = {0.001f, 0.001f};  // clips everything
    }
    clips_.push_back(rect);
}

void DrawList::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

// Continues the last command if it holds triangles under the same clip. A model in between forces
// a new command, which keeps the drawing order. The reference points into commands_, so it must
// not be used after another command is added.
DrawCommand& DrawList::Triangles() {
    const PixelRect clip = CurrentClip();
    if (commands_.empty() || commands_.back().kind != DrawCommand::Kind::Triangles ||
        !(commands_.back().clip == clip)) {
        DrawCommand c;
        c.firstIndex = static_cast<uint32_t>(indices_.size());
        c.clip = clip;
        commands_.push_back(c);
    }
    return commands_.back();
}

uint32_t DrawList::AddVertex(Vec2 p, Color c) {
    // Plain shapes read the texture at the one point `white_`, so they can share a command with
    // textured quads.
    vertices_.push_back({p.x, p.y, white_.x, white_.y, PackColor(c)});
    return static_cast<uint32_t>(vertices_.size() - 1);
}

int DrawList::SegmentsFor(float radius, float degrees) const {
    const float arc = radius * degrees * Mathf::Deg2Rad;
    // About one segment for every 4 pixels of arc when curveDetail_ is 1: radius 20 over 90
    // degrees is 31.4 pixels, so 8 segments. The upper limit stops large circles from growing
    // without bound.
    return std::clamp(static_cast<int>(std::ceil(arc / 4.0f * curveDetail_)), 2, 48);
}

std::vector<Vec2> DrawList::RoundRectPath(PixelRect r, float radius) const {
    // At half the shorter side the corner arcs meet; a larger radius would make them overlap.
    radius = std::clamp(radius, 0.0f, std::min(r.size.x, r.size.y) * 0.5f);
    const Vec2 lo = r.min, hi = r.max();
    if (radius < 0.5f) return {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
    const Vec2 centres[4] = {{lo.x + radius, lo.y + radius},
                             {hi.x - radius, lo.y + radius},
                             {hi.x - radius, hi.y - radius},
                             {lo.x + radius, hi.y - radius}};
    const int segments = SegmentsFor(radius, 90);
    std::vector<Vec2> path;
    path.reserve(4 * static_cast<size_t>(segments + 1));
    for (int corner = 0; corner < 4; ++corner) {
        // The first arc is the top left one, from 180 degrees (left) to 270 (up, as y grows
        // downwards). The straight sides come from joining the end of one arc to the start of the
        // next.
        const float start = 180.0f + 90.0f * static_cast<float>(corner);
        for (int s = 0; s <= segments; ++s) {
            const float a =
                (start + 90.0f * static_cast<float>(s) / static_cast<float>(segments)) * Mathf::Deg2Rad;
            path.push_back(centres[corner] + Vec2{std::cos(a), std::sin(a)} * radius);
        }
    }
    return path;
}

std::vector<Vec2> DrawList::CirclePath(Vec2 centre, float radius) const {
    const int segments = std::max(12, SegmentsFor(radius, 360));
    std::vector<Vec2> path;
    path.reserve(static_cast<size_t>(segments));
    // The first point is not repeated at the end, as the fill and the closed stroke join the last
    // point to it themselves.
    for (int s = 0; s < segments; ++s) {
        const float a = 2.0f * glm::pi<float>() * static_cast<float>(s) / static_cast<float>(segments);
        path.push_back(centre + Vec2{std::cos(a), std::sin(a)} * radius);
    }
    return path;
}

// Gives each point two vertices, half a pixel inside the edge in full colour and half a pixel
// outside it fully clear, so the fade is centred on the true edge. A square takes 8 vertices and
// 10 triangles: 2 inside and 8 in the fringe. `colors` counts only when it has one entry per
// point; otherwise `c` fills the whole shape.
void DrawList::FillConvex(const std::vector<Vec2>& points, Color c, const std::vector<Color>& colors) {
    if (!shapesKept_) return;
    const size_t n = points.size();
    if (n < 3) return;
    DrawCommand& cmd = Triangles();
    const std::vector<Vec2> normals = PointNormals(points, true);
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        const Color ci = colors.size() == n ? colors[i] : c;
        AddVertex(points[i] - normals[i] * (kFringe * 0.5f), ci);
        AddVertex(points[i] + normals[i] * (kFringe * 0.5f), WithAlpha(ci, 0));
    }
    auto inner = [&](size_t i) { return base + static_cast<uint32_t>(2 * i); };
    auto outer = [&](size_t i) { return base + static_cast<uint32_t>(2 * i + 1); };
    // A fan from point 0, which covers the shape correctly only if it is convex.
    for (size_t i = 1; i + 1 < n; ++i) indices_.insert(indices_.end(), {inner(0), inner(i), inner(i + 1)});
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        indices_.insert(indices_.end(), {inner(i), inner(j), outer(j), outer(j), outer(i), inner(i)});
    }
    // Measured from the command's start, so it also takes in the shapes that were already in it.
    cmd.indexCount = static_cast<uint32_t>(indices_.size()) - cmd.firstIndex;
}

void DrawList::StrokePolyline(const std::vector<Vec2>& points, bool closed, float thickness, Color c) {
    if (!shapesKept_) return;
    const size_t n = points.size();
    if (n < 2 || thickness <= 0) return;
    DrawCommand& cmd = Triangles();
    const std::vector<Vec2> normals = PointNormals(points, closed);
    // A line thinner than the fringe keeps the fringe's width and fades instead.
    const float core = std::max(thickness - kFringe, 0.0f) * 0.5f;
    const Color solid = thickness < kFringe ? WithAlpha(c, c.a * thickness / kFringe) : c;
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    for (size_t i = 0; i < n; ++i) {
        AddVertex(points[i] + normals[i] * (core + kFringe), WithAlpha(c, 0));
        AddVertex(points[i] + normals[i] * core, solid);
        AddVertex(points[i] - normals[i] * core, solid);
        AddVertex(points[i] - normals[i] * (core + kFringe), WithAlpha(c, 0));
    }
    const size_t edges = closed ? n : n - 1;
    for (size_t i = 0; i < edges; ++i) {
        const uint32_t a = base + static_cast<uint32_t>(4 * i);
        const uint32_t b = base + static_cast<uint32_t>(4 * ((i + 1) % n));
        // Four vertices lie across the line at each point, so an edge is three strips: fade,
        // solid, fade.
        for (uint32_t k = 0; k < 3; ++k)
            indices_.insert(indices_.end(), {a + k, b + k, b + k + 1, b + k + 1, a + k + 1, a + k});
    }
    cmd.indexCount = static_cast<uint32_t>(indices_.size()) - cmd.firstIndex;
}

void DrawList::FillRect(PixelRect r, Color c) {
    FillRectGradient(r, c, c);
}

// The corners are used as given, without a fringe, so the rectangle ends exactly on its bounds.
void DrawList::FillRectGradient(PixelRect r, Color top, Color bottom) {
    if (!shapesKept_) return;
    if (r.size.x <= 0 || r.size.y <= 0) return;
    DrawCommand& cmd = Triangles();
    const uint32_t a = AddVertex(r.min, top);
    const uint32_t b = AddVertex({r.max().x, r.min.y}, top);
    const uint32_t d = AddVertex(r.max(), bottom);
    const uint32_t e = AddVertex({r.min.x, r.max().y}, bottom);
    indices_.insert(indices_.end(), {a, b, d, d, e, a});
    cmd.indexCount = static_cast<uint32_t>(indices_.size()) - cmd.firstIndex;
}

void DrawList::FillRoundRect(PixelRect r, float radius, Color top, Color bottom) {
    if (!shapesKept_) return;
    if (r.size.x <= 0 || r.size.y <= 0) return;
    const std::vector<Vec2> path = RoundRectPath(r, radius);
    std::vector<Color> colors;
    // For a single colour the list stays empty and FillConvex falls back on `top`.
    if (!(top == bottom)) {
        colors.reserve(path.size());
        for (const Vec2& p : path) {
            const float t = Mathf::Clamp01((p.y - r.min.y) / r.size.y);
            colors.push_back(
                {Mathf::LerpUnclamped(top.r, bottom.r, t), Mathf::LerpUnclamped(top.g, bottom.g, t),
                 Mathf::LerpUnclamped(top.b, bottom.b, t), Mathf::LerpUnclamped(top.a, bottom.a, t)});
        }
    }
    FillConvex(path, top, colors);
}

void DrawList::StrokeRoundRect(PixelRect r, float radius, float thickness, Color c) {
    if (!shapesKept_) return;
    const float half = thickness * 0.5f;
    // The stroke lies inside `r`: a 4 pixel line on a 100 by 40 box follows a 96 by 36 path, and a
    // corner radius of 10 becomes 8. A line as thick as the shorter side leaves no path and draws
    // nothing.
    const PixelRect inset{r.min + Vec2{half, half}, r.size - Vec2{thickness, thickness}};
    if (inset.size.x <= 0 || inset.size.y <= 0) return;
    StrokePolyline(RoundRectPath(inset, std::max(radius - half, 0.0f)), true, thickness, c);
}

void DrawList::FillCircle(Vec2 centre, float radius, Color c) {
    if (!shapesKept_) return;
    if (radius > 0) FillConvex(CirclePath(centre, radius), c);
}

void DrawList::StrokeCircle(Vec2 centre, float radius, float thickness, Color c) {
    if (!shapesKept_) return;
    // `radius` is the outer edge here too: radius 20 with thickness 4 follows a circle of 18.
    if (radius > thickness * 0.5f)
        StrokePolyline(CirclePath(centre, radius - thickness * 0.5f), true, thickness, c);
}

// Angles start at the right and grow clockwise on the screen, so a start of -90 is the top. A
// whole turn goes to FillCircle, which has a soft rim; a partial pie has hard edges.
void DrawList::FillPie(Vec2 centre, float radius, float startDegrees, float fraction, Color c) {
    if (!shapesKept_) return;
    fraction = Mathf::Clamp01(fraction);
    if (fraction <= 0 || radius <= 0) return;
    if (fraction >= 1) return FillCircle(centre, radius, c);
    DrawCommand& cmd = Triangles();
    const int segments = std::max(2, SegmentsFor(radius, 360.0f * fraction));
    const uint32_t hub = AddVertex(centre, c);
    for (int s = 0; s <= segments; ++s) {
        const float a =
            (startDegrees + 360.0f * fraction * static_cast<float>(s) / static_cast<float>(segments)) *
            Mathf::Deg2Rad;
        const uint32_t v = AddVertex(centre + Vec2{std::cos(a), std::sin(a)} * radius, c);
        // The first rim point only opens the fan. `v - 1` relies on the rim vertices being added
        // one after another.
        if (s > 0) indices_.insert(indices_.end(), {hub, v - 1, v});
    }
    cmd.indexCount = static_cast<uint32_t>(indices_.size()) - cmd.firstIndex;
}

void DrawList::AddTexturedQuad(PixelRect r, Vec2 uv0, Vec2 uv1, Color c) {
    if (!shapesKept_) return;
    DrawCommand& cmd = Triangles();
    const uint32_t rgba = PackColor(c);
    const uint32_t base = static_cast<uint32_t>(vertices_.size());
    // Pushed directly because AddVertex would set the texture position to `white_`.
    vertices_.push_back({r.min.x, r.min.y, uv0.x, uv0.y, rgba});
    vertices_.push_back({r.max().x, r.min.y, uv1.x, uv0.y, rgba});
    vertices_.push_back({r.max().x, r.max().y, uv1.x, uv1.y, rgba});
    vertices_.push_back({r.min.x, r.max().y, uv0.x, uv1.y, rgba});
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    cmd.indexCount = static_cast<uint32_t>(indices_.size()) - cmd.firstIndex;
}

void DrawList::AddModel(ModelDraw model) {
    if (!shapesKept_) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Model;
    c.firstIndex = static_cast<uint32_t>(indices_.size());
    c.clip = CurrentClip();
    // Taken before the push, so the size is the index the model is about to get. An index stays
    // valid when models_ grows and moves its contents.
    c.model = models_.size();
    models_.push_back(std::move(model));
    commands_.push_back(c);
}

}  // namespace velmora::app

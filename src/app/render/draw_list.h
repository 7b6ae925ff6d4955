// The triangles of one frame of the front end, in framebuffer pixels (origin top-left, y down),
// built from the antialiased shapes the UI is drawn with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/color.h"
#include "platform/core/math.h"
#include "platform/ui/ui_rect.h"

namespace velmora::app {

struct DrawVertex {
    float x, y;
    float u, v;
    uint32_t rgba;  // 8 bits a channel, red in the lowest byte
};

// A 3D model drawn into a rectangle of the screen (the shop's turning weapon).
struct ModelDraw {
    std::string model;  // name the model library knows ("MP5", "SHOTGUN", ...)
    PixelRect target;   // framebuffer pixels
    Quat rotation{1, 0, 0, 0};
    Color tint = Color::White();
    bool lit = true;  // lighting with highlights; flat colours when off
};

struct DrawCommand {
    enum class Kind { Triangles, Model } kind = Kind::Triangles;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    PixelRect clip;    // framebuffer pixels; empty size: no clipping
    size_t model = 0;  // index into models() for Kind::Model
};

uint32_t PackColor(Color c);
Color Lighten(Color c, float amount);  // towards white by `amount` (0..1), alpha kept
Color Darken(Color c, float amount);   // towards black by `amount` (0..1), alpha kept
Color WithAlpha(Color c, float alpha);

class DrawList {
  public:
    void Clear();
    // The atlas texel that is fully covered: shapes sample it so that one texture serves all.
    void SetWhiteUv(Vec2 uv) { white_ = uv; }
    // Segments per quarter circle are multiplied by this (graphics quality), at least 0.25.
    void SetCurveDetail(float detail) { curveDetail_ = detail < 0.25f ? 0.25f : detail; }
    // Off for a picture laid out only for its hit regions, with no window to show it: the shapes
    // are then dropped as they come, which is most of the cost of a layout.
    void SetShapesKept(bool kept) { shapesKept_ = kept; }
    bool shapesKept() const { return shapesKept_; }

    // Later shapes are cut to `rect` (intersected with the clip already in force).
    void PushClip(PixelRect rect);
    void PopClip();

    void FillRect(PixelRect r, Color c);
    void FillRectGradient(PixelRect r, Color top, Color bottom);
    void FillRoundRect(PixelRect r, float radius, Color top, Color bottom);
    void FillRoundRect(PixelRect r, float radius, Color c) { FillRoundRect(r, radius, c, c); }
    // A border of `thickness` pixels lying inside the rectangle's edge.
    void StrokeRoundRect(PixelRect r, float radius, float thickness, Color c);
    void FillCircle(Vec2 centre, float radius, Color c);
    void StrokeCircle(Vec2 centre, float radius, float thickness, Color c);
    // A clockwise share (0..1) of a disc, starting at `startDegrees` (0 = right, 90 = down).
    void FillPie(Vec2 centre, float radius, float startDegrees, float fraction, Color c);
    // A convex polygon; `colors` gives one colour a point, or is empty for `c` everywhere.
    void FillConvex(const std::vector<Vec2>& points, Color c, const std::vector<Color>& colors = {});
    void StrokePolyline(const std::vector<Vec2>& points, bool closed, float thickness, Color c);
    void AddTexturedQuad(PixelRect r, Vec2 uv0, Vec2 uv1, Color c);
    void AddModel(ModelDraw model);

    const std::vector<DrawVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<DrawCommand>& commands() const { return commands_; }
    const std::vector<ModelDraw>& models() const { return models_; }

    // Points of a rounded rectangle's outline, clockwise on screen from the top-left corner.
    std::vector<Vec2> RoundRectPath(PixelRect r, float radius) const;
    std::vector<Vec2> CirclePath(Vec2 centre, float radius) const;

  private:
    uint32_t AddVertex(Vec2 p, Color c);
    DrawCommand& Triangles();
    PixelRect CurrentClip() const;
    int SegmentsFor(float radius, float degrees) const;

    std::vector<DrawVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<DrawCommand> commands_;
    std::vector<ModelDraw> models_;
    std::vector<PixelRect> clips_;
    Vec2 white_{0, 0};
    float curveDetail_ = 1;
    bool shapesKept_ = true;
};

}  // namespace velmora::app

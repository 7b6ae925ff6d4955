// The look of the game's UI: how panels, buttons, fields, sliders, toggles, texts and the
// pictures without an image file are drawn, in pixels of the 1280x720 reference canvas.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/render/draw_list.h"
#include "app/render/font.h"
#include "app/ui/pointer_router.h"
#include "platform/core/config.h"
#include "platform/ui/text.h"

namespace velmora::app {

// The canvas over the whole framebuffer: the reference canvas scaled to fit, then lengthened along
// the longer axis to the framebuffer's shape (no bars), with the screen's density and safe area.
struct CanvasView {
    float scale = 1;  // framebuffer pixels per canvas unit
    Vec2 offset{0, 0};
    Vec2 framebuffer{1280, 720};
    Vec2 size = kReferenceCanvasSize;  // canvas units the framebuffer covers
    float unitsPerMm = kPhoneUnitsPerMm;
    SafeArea safeArea;  // canvas units
    // The least width and height, canvas units, of what a finger taps (0 where a mouse points).
    float minTapSize = 0;

    // `pixelsPerMm` of the framebuffer, 0 when unknown: then the framebuffer stands for a
    // 6.4-inch phone screen. `safePixels`: the safe-area insets in framebuffer pixels.
    static CanvasView Fit(int width, int height, float pixelsPerMm = 0, SafeArea safePixels = {});
    Vec2 ToPixels(Vec2 canvas) const { return offset + canvas * scale; }
    PixelRect ToPixels(const PixelRect& r) const { return {ToPixels(r.min), r.size * scale}; }
    Vec2 ToCanvas(Vec2 pixels) const { return (pixels - offset) / scale; }
    PixelRect ToCanvas(const PixelRect& r) const { return {ToCanvas(r.min), r.size / scale}; }
    PixelRect Whole() const { return {{0, 0}, size}; }
    // A widget's rectangle grown about its centre to the least size a fingertip hits, for its
    // face and its region alike.
    PixelRect Tappable(const PixelRect& r) const {
        const Vec2 least = glm::max(r.size, Vec2{minTapSize, minTapSize});
        return {r.center() - least * 0.5f, least};
    }
    // Where a layout made for the reference canvas sits centred on this one.
    Vec2 Centred() const { return (size - kReferenceCanvasSize) * 0.5f; }
    // The canvas inside the safe area.
    PixelRect Safe() const {
        return {{safeArea.left, safeArea.top},
                size - Vec2{safeArea.left + safeArea.right, safeArea.top + safeArea.bottom}};
    }
};

// The least width and height of a widget a finger taps on a touch screen, millimetres.
inline constexpr float kMinTapMm = 7;

// Framebuffer pixels per millimetre of a screen `diagonalInches` across.
float PixelsPerMmOf(int width, int height, float diagonalInches);
inline constexpr float kPhoneDiagonalInches = 6.4f;

enum class GraphicsQuality { Low = 0, Medium = 1, High = 2 };

// What the renderer drew as text in a frame: the visible characters (mark-up removed), the
// object they belong to, and where they landed on the reference canvas.
struct DrawnText {
    std::string text;
    std::string object;
    PixelRect rect;
    Color color;
    int fontSize = 0;
};

// The UI's two faces (bold for titles and buttons, regular for the rest) sharing one atlas.
class Fonts {
  public:
    // From the settings file's `ui_font` and `ui_font_bold`, else the DejaVu faces of
    // fonts-dejavu-core where $XDG_DATA_DIRS keeps fonts. Null (and `error` set) when no face can
    // be read.
    static std::unique_ptr<Fonts> Load(const Config* config, std::string* error);

    GlyphAtlas atlas;
    std::unique_ptr<Font> regular;
    std::unique_ptr<Font> bold;
};

namespace theme {
inline constexpr Color kGold{0.95f, 0.78f, 0.25f, 1};
inline constexpr Color kGoldDeep{0.72f, 0.52f, 0.12f, 1};
inline constexpr Color kPanel{0.09f, 0.1f, 0.13f, 0.97f};
inline constexpr Color kInk{0.1f, 0.1f, 0.12f, 1};
inline constexpr Color kMuted{0.55f, 0.57f, 0.6f, 1};
inline constexpr Color kRed{0.78f, 0.2f, 0.16f, 1};
inline constexpr Color kShadow{0, 0, 0, 0.4f};
}  // namespace theme

// A mark-up colour brightened, keeping its hue, until it reads on the game's dark panels.
Color LegibleOnDark(Color c);

class UiPainter {
  public:
    UiPainter(DrawList& list, Fonts& fonts, CanvasView view, GraphicsQuality quality,
              const PointerRouter& router, double realTime);

    DrawList& list() { return list_; }
    const CanvasView& view() const { return view_; }
    GraphicsQuality quality() const { return quality_; }
    double realTime() const { return realTime_; }
    std::vector<DrawnText>& texts() { return texts_; }
    std::vector<HitRegion>& regions() { return regions_; }
    const PointerRouter& router() const { return router_; }

    void AddRegion(HitRegion region) { regions_.push_back(std::move(region)); }
    bool Pressed(uint64_t key) const { return router_.IsPressed(key); }
    bool Hovered(uint64_t key) const { return router_.IsHovered(key); }

    void Rect(const PixelRect& r, Color c);
    void RoundRect(const PixelRect& r, float radius, Color top, Color bottom);
    void Circle(Vec2 centre, float radius, Color c);
    void Ring(Vec2 centre, float radius, float thickness, Color c);
    void PushClip(const PixelRect& r) { list_.PushClip(view_.ToPixels(r)); }
    void PopClip() { list_.PopClip(); }

    // A text in its colour runs; returns the canvas rectangle its lines cover.
    PixelRect Text(std::string_view markup, const PixelRect& box, int fontSize, Color color,
                   TextAlignment alignment, std::string_view object, bool bold = false, bool wrap = true);
    // The same without mark-up: what a player typed is shown as typed.
    // `shadow` false for text on a light ground (what is typed into a field).
    PixelRect PlainText(std::string_view text, const PixelRect& box, int fontSize, Color color,
                        TextAlignment alignment, std::string_view object, bool bold = false, bool wrap = true,
                        bool shadow = true);
    float TextWidth(std::string_view text, int fontSize, bool bold);

    // A plain image of the scenes: a rounded tile, a dialog frame when large and opaque.
    void Tile(const PixelRect& r, Color c);
    void DialogFrame(const PixelRect& r, Color c);
    // The face of a button with its hover, pressed and disabled looks.
    void ButtonFace(const PixelRect& r, Color c, uint64_t key, bool interactable);
    void FieldFace(const PixelRect& r, Color c, bool focused);
    // A horizontal slider; `value` 0..1.
    void SliderFace(const PixelRect& r, float value, uint64_t key, bool interactable);
    // The value 0..1 a slider drawn in `r` shows at `localX` (0..1 across `r`): the knob's centre
    // travels between its half-widths from the ends.
    static float SliderValueAt(const PixelRect& r, float localX);
    void ToggleFace(const PixelRect& r, bool on, uint64_t key, bool interactable);
    // A bar filled from the left (or from the bottom, or round the clock from the top).
    void FilledBar(const PixelRect& r, Color c, float amount, int method);

    // Pictures without an image file.
    void CityBackdrop(const PixelRect& r, Color tint);
    void Coin(const PixelRect& r, Color c);
    void Padlock(const PixelRect& r, Color shade);
    void Gear(Vec2 centre, float radius, Color c);
    void Horn(const PixelRect& r, Color c);
    void Bell(Vec2 centre, float radius, Color c);
    // The heads-up display's marks.
    void Crosshair(const PixelRect& r, Color c);
    void HitMark(const PixelRect& r, Color c);
    void Skull(const PixelRect& r, Color c);
    void GrenadeIcon(const PixelRect& r, Color c);
    void MiniMap(const PixelRect& r, Color c);
    // A glow along the rectangle's edges, fading toward its middle (a hit, a heal).
    void EdgeGlow(const PixelRect& r, Color c);
    // A wedge in the rectangle's middle pointing `degrees` clockwise from up (toward an attacker).
    void DamageMarker(const PixelRect& r, float degrees, Color c);
    void Model(std::string model, const PixelRect& r, Quat rotation, Color tint);

  private:
    float Px(float canvasLength) const { return canvasLength * view_.scale; }
    PixelRect Runs(const std::vector<ColorRun>& runs, std::string visible, const PixelRect& box, int fontSize,
                   Color color, TextAlignment alignment, std::string_view object, bool bold, bool wrap,
                   bool shadow);
    bool Fancy() const { return quality_ != GraphicsQuality::Low; }
    // Whether the shapes reach a screen: a headless picture keeps only its regions and texts, and
    // the icons and faces are not worked out for it.
    bool Drawn() const { return list_.shapesKept(); }

    DrawList& list_;
    Fonts& fonts_;
    CanvasView view_;
    GraphicsQuality quality_;
    const PointerRouter& router_;
    double realTime_;
    std::vector<DrawnText> texts_;
    std::vector<HitRegion> regions_;
    std::vector<ColorRun> plainRuns_;
};

}  // namespace velmora::app

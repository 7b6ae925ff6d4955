// The UI's look: dark panels, gold accents, big rounded buttons, and the procedural pictures.
#include "app/ui/ui_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/core/config_keys.h"

namespace velmora::app {
namespace {

// The faces of fonts-dejavu-core, where the system keeps fonts: the first folder of
// $XDG_DATA_DIRS (by default /usr/local/share, then /usr/share) that holds the file.
std::string SystemFont(std::string_view file) {
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = dirs && *dirs ? dirs : "/usr/local/share:/usr/share";
    std::string first;
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::filesystem::path path = std::filesystem::path(dir) / "fonts/truetype/dejavu" / file;
        if (first.empty()) first = path.string();
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path.string();
    }
    return first;  // not found: Font::Load says which file it missed
}

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Multiplies the alpha the colour already has, so fades stack: 0.5 scaled by 0.8 gives 0.4.
// WithAlpha alone would replace it.
Color Scaled(Color c, float alphaScale) {
    return WithAlpha(c, c.a * alphaScale);
}

// A small fixed sequence, so that the city looks the same in every frame and every run.
class Dice {
  public:
    explicit Dice(uint32_t seed) : state_(seed) {}
    // The state wraps modulo 2^32, as unsigned arithmetic does. Only its upper 24 bits are used,
    // which a float holds exactly, so the result is at least 0 and below 1. Seed 11 steps to
    // 1032213998, and the first result is about 0.2403.
    float Next() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }
    // Takes one number from the sequence per call, so adding, removing or reordering calls changes
    // everything drawn from the same Dice afterwards.
    float Range(float lo, float hi) { return lo + (hi - lo) * Next(); }

  private:
    uint32_t state_;
};

// Works in whatever unit it is given; the callers pass pixels. The circle is built at the larger
// radius and then squeezed, so a flat ellipse keeps the points of the big circle. With radii 30
// and 18, the point (0, 30) becomes (0, 18). At least one radius must be above zero, since the
// points are divided by the larger.
std::vector<Vec2> Ellipse(const DrawList& list, Vec2 centre, Vec2 radii) {
    std::vector<Vec2> path = list.CirclePath({0, 0}, std::max(radii.x, radii.y));
    const float big = std::max(radii.x, radii.y);
    for (Vec2& p : path) p = centre + p / big * radii;
    return path;
}

}  // namespace

// Divides the diagonal in pixels by the diagonal in millimetres, at 25.4 mm to the inch. A 1920 x
// 1080 screen of 6 inches has a diagonal of about 2203 pixels over 152.4 mm, or about 14.5 pixels
// per mm.
float PixelsPerMmOf(int width, int height, float diagonalInches) {
    const float diagonal = std::hypot(static_cast<float>(width), static_cast<float>(height));
    return diagonal / (diagonalInches * 25.4f);
}

// The smaller of the two ratios becomes the scale, so the canvas is never smaller than the
// reference size on either axis and grows on the roomier one. A framebuffer twice the reference
// width and three times its height gets scale 2 and a canvas of the reference width and 1.5 times
// its height.
CanvasView CanvasView::Fit(int width, int height, float pixelsPerMm, SafeArea safePixels) {
    CanvasView v;
    // A minimised window can report a size of zero; at least one pixel each way keeps the
    // divisions below finite.
    v.framebuffer = {static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1))};
    v.scale = std::min(v.framebuffer.x / kReferenceCanvasSize.x, v.framebuffer.y / kReferenceCanvasSize.y);
    if (!(v.scale > 0)) v.scale = 1;
    v.size = v.framebuffer / v.scale;
    // A density of zero or less counts as unknown, and the screen is then taken to have a phone's
    // diagonal.
    const float perMm = pixelsPerMm > 0 ? pixelsPerMm : PixelsPerMmOf(width, height, kPhoneDiagonalInches);
    // Pixels per mm over pixels per unit leaves units per mm: 15 pixels per mm at scale 1.5 is 10
    // units. Sizes given in millimetres therefore keep their physical size at any resolution.
    v.unitsPerMm = perMm / v.scale;
    v.safeArea = {safePixels.left / v.scale, safePixels.top / v.scale, safePixels.right / v.scale,
                  safePixels.bottom / v.scale};
    return v;
}

std::unique_ptr<Fonts> Fonts::Load(const Config* config, std::string* error) {
    auto fonts = std::make_unique<Fonts>();
    const std::optional<std::string> regularSetting = config ? config->Find(config::kUiFont) : std::nullopt;
    const std::optional<std::string> boldSetting = config ? config->Find(config::kUiFontBold) : std::nullopt;
    const std::string regular = regularSetting ? *regularSetting : SystemFont("DejaVuSans.ttf");
    const std::string bold = boldSetting ? *boldSetting : SystemFont("DejaVuSans-Bold.ttf");
    fonts->regular = Font::Load(regular, fonts->atlas, error);
    fonts->bold = Font::Load(bold, fonts->atlas, error);
    // One face serves for both when the other is missing.
    if (!fonts->regular && !fonts->bold) return nullptr;
    if (!fonts->regular) fonts->regular = Font::Load(bold, fonts->atlas, nullptr);
    if (!fonts->bold) fonts->bold = Font::Load(regular, fonts->atlas, nullptr);
    return fonts;
}

UiPainter::UiPainter(DrawList& list, Fonts& fonts, CanvasView view, GraphicsQuality quality,
                     const PointerRouter& router, double realTime)
    : list_(list), fonts_(fonts), view_(view), quality_(quality), router_(router), realTime_(realTime) {
    // Plain fills sample a white texel of the font atlas, which lets shapes and glyphs share one
    // texture. This has to be set before anything is added to the list.
    list_.SetWhiteUv(fonts_.atlas.WhiteUv());
    list_.SetCurveDetail(quality == GraphicsQuality::Low      ? 0.5f
                         : quality == GraphicsQuality::Medium ? 0.8f
                                                              : 1.2f);
}

void UiPainter::Rect(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    list_.FillRect(view_.ToPixels(r), c);
}

void UiPainter::RoundRect(const PixelRect& r, float radius, Color top, Color bottom) {
    if (!Drawn()) return;
    list_.FillRoundRect(view_.ToPixels(r), Px(radius), top, bottom);
}

void UiPainter::Circle(Vec2 centre, float radius, Color c) {
    if (!Drawn()) return;
    list_.FillCircle(view_.ToPixels(centre), Px(radius), c);
}

// The stroke is held to at least one pixel so that a thin ring does not fade away on a small
// screen.
void UiPainter::Ring(Vec2 centre, float radius, float thickness, Color c) {
    if (!Drawn()) return;
    list_.StrokeCircle(view_.ToPixels(centre), Px(radius), std::max(Px(thickness), 1.0f), c);
}

// Uses the same pixel rounding and the same choice of face as Runs, so a measured width agrees
// with what is drawn; change both together. Size 20 at scale 0.75 is measured at 15 pixels and
// divided back into canvas units. From size 24 up the bold face is used even when bold is false.
float UiPainter::TextWidth(std::string_view text, int fontSize, bool bold) {
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * view_.scale)));
    return MeasureText((bold || fontSize >= 24) ? *fonts_.bold : *fonts_.regular, text, px) / view_.scale;
}

// The mark-up's "green" is a dark green, hard to read on a dark panel.
Color LegibleOnDark(Color c) {
    constexpr float kLeastLuminance = 0.55f;
    const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
    // Black has no luminance to divide by and stays black; colours that are already light enough
    // pass unchanged.
    if (luminance <= 0 || luminance >= kLeastLuminance) return c;
    const float brightest = std::max({c.r, c.g, c.b});
    // One gain for all three channels keeps the hue, and the second limit keeps the brightest
    // channel at or below 1. Green 0.5 has luminance 0.358, so the gain is 1.54 and it becomes
    // about 0.77. Full blue is already at its limit and stays as it is, dark or not.
    const float gain = std::min(kLeastLuminance / luminance, 1.0f / brightest);
    return Color{c.r * gain, c.g * gain, c.b * gain, c.a};
}

PixelRect UiPainter::Text(std::string_view markup, const PixelRect& box, int fontSize, Color color,
                          TextAlignment alignment, std::string_view object, bool bold, bool wrap) {
    // Most texts carry no tag: they are one run, and what shows is what they say.
    if (markup.find('<') == std::string_view::npos)
        return PlainText(markup, box, fontSize, color, alignment, object, bold, wrap, true);
    std::vector<ColorRun> runs = SplitColorMarkup(markup, color);
    std::string visible;
    // A tag sets the colour; the widget's own alpha still fades the whole text.
    for (ColorRun& run : runs) {
        visible += run.text;
        // Untagged runs carry the widget's colour with its alpha already in it; going on would
        // brighten them and apply that alpha twice.
        if (run.color == color) continue;
        run.color = LegibleOnDark(run.color);
        run.color.a *= color.a;
    }
    return Runs(runs, std::move(visible), box, fontSize, color, alignment, object, bold, wrap, true);
}

// Takes the text literally, so a '<' in it is shown and not read as a tag. The caller also chooses
// whether a drop shadow is allowed, which Text always asks for.
PixelRect UiPainter::PlainText(std::string_view text, const PixelRect& box, int fontSize, Color color,
                               TextAlignment alignment, std::string_view object, bool bold, bool wrap,
                               bool shadow) {
    // One run, in a list whose room is kept from one text to the next.
    plainRuns_.resize(text.empty() ? 0 : 1);
    if (!text.empty()) {
        // Assigning into the existing run reuses its string's buffer. Replacing the run would
        // allocate again for longer texts.
        plainRuns_[0].text.assign(text);
        plainRuns_[0].color = color;
    }
    return Runs(plainRuns_, std::string(text), box, fontSize, color, alignment, object, bold, wrap, shadow);
}

// The common end of both text paths. It makes no Drawn() test of its own, so the text is laid out
// and entered in texts_ even where the shapes return early, and an empty text gets an entry too.
// The returned rectangle is the area the glyphs cover, in canvas units, not the box passed in.
PixelRect UiPainter::Runs(const std::vector<ColorRun>& runs, std::string visible, const PixelRect& box,
                          int fontSize, Color color, TextAlignment alignment, std::string_view object,
                          bool bold, bool wrap, bool shadow) {
    const int px = std::max(1, static_cast<int>(std::lround(static_cast<float>(fontSize) * view_.scale)));
    Font& font = (bold || fontSize >= 24) ? *fonts_.bold : *fonts_.regular;
    const TextLayout& layout = CachedLayoutText(font, runs, view_.ToPixels(box), px, alignment, wrap);
    // Light text gets a drop shadow; dark text (on the white fields) stays crisp.
    const float light = 0.3f * color.r + 0.55f * color.g + 0.15f * color.b;
    // The test looks at the widget's base colour, not at the tagged runs. White scores 1 and gets
    // a shadow, while pure red at 0.3 and pure blue at 0.15 do not.
    if (shadow && Fancy() && fontSize >= 18 && light > 0.4f) {
        const Vec2 drop{std::max(1.0f, Px(1.5f)), std::max(1.0f, Px(2.0f))};
        // All shadows go down before the first glyph, otherwise a letter's shadow would fall on
        // the letter before it.
        for (const PlacedGlyph& g : layout.glyphs)
            list_.AddTexturedQuad({g.rect.min + drop, g.rect.size}, g.uv0, g.uv1,
                                  Color{0, 0, 0, 0.55f * g.color.a});
    }
    for (const PlacedGlyph& g : layout.glyphs) list_.AddTexturedQuad(g.rect, g.uv0, g.uv1, g.color);
    const PixelRect covered = view_.ToCanvas(layout.bounds);
    texts_.push_back({std::move(visible), std::string(object), covered, color, fontSize});
    return covered;
}

// Picks a look from size and opacity: a plain rectangle for the whole screen, a framed dialog for
// a nearly opaque tile at least 120 units on its short side, and a rounded panel for the rest.
void UiPainter::Tile(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    if (c.a <= 0) return;
    // One unit of slack absorbs rounding, so a full-screen backdrop does not get rounded corners
    // that show what lies behind it.
    const bool wholeScreen = r.size.x >= kReferenceCanvasSize.x - 1 && r.size.y >= kReferenceCanvasSize.y - 1;
    if (wholeScreen) return Rect(r, c);
    if (c.a >= 0.9f && std::min(r.size.x, r.size.y) >= 120) return DialogFrame(r, c);
    const float radius = std::min(10.0f, std::min(r.size.x, r.size.y) * 0.25f);
    RoundRect(r, radius, c, c);
}

void UiPainter::DialogFrame(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const PixelRect p = view_.ToPixels(r);
    const float radius = Px(16);
    if (Fancy()) {
        const float spread = Px(10);
        // The shadow reaches 5 units past the left and right sides and 12 below the panel, while
        // its top edge starts 2 units under the panel's own, so the light seems to come from
        // above.
        list_.FillRoundRect({p.min + Vec2{-spread * 0.5f, spread * 0.2f}, p.size + Vec2{spread, spread}},
                            radius + spread, Color{0, 0, 0, 0.35f * c.a});
    }
    list_.FillRoundRect(p, radius, Lighten(c, 0.06f), Darken(c, 0.25f));
    list_.StrokeRoundRect(p, radius, std::max(1.5f, Px(2.5f)), Scaled(theme::kGold, 0.8f * c.a));
    // A faint inner line, inset by 6 units. Its radius shrinks by the same 6, from 16 to 10, so
    // both curves share their corner centres.
    const PixelRect inner{p.min + Vec2{Px(6), Px(6)}, p.size - Vec2{Px(12), Px(12)}};
    list_.StrokeRoundRect(inner, radius - Px(6), 1.0f, Color{1, 1, 1, 0.06f * c.a});
}

// The key ties the face to its pointer state. Pressed wins over hovered, and a disabled button
// shows neither.
void UiPainter::ButtonFace(const PixelRect& r, Color c, uint64_t key, bool interactable) {
    if (!Drawn()) return;
    PixelRect p = view_.ToPixels(r);
    const float radius = Px(std::min(14.0f, r.size.y * 0.28f));
    const bool pressed = interactable && Pressed(key);
    const bool hovered = interactable && !pressed && Hovered(key);
    Color base = c;
    // The grey is given the button's own alpha, so mixing changes only the colour and the fade
    // comes from the 0.6 alone.
    if (!interactable) base = Scaled(Mix(c, Color{0.32f, 0.33f, 0.35f, c.a}, 0.65f), 0.6f);
    if (hovered) base = Lighten(base, 0.14f);
    if (pressed) {
        base = Darken(base, 0.22f);
        // Only the drawn copy moves down; r is untouched. Together with the missing shadow below,
        // this makes the button look pushed in.
        p.min.y += Px(3);
    }
    if (Fancy() && !pressed)
        list_.FillRoundRect({p.min + Vec2{0, Px(5)}, p.size}, radius, Color{0, 0, 0, 0.38f * base.a});
    list_.FillRoundRect(p, radius, Lighten(base, 0.16f), Darken(base, 0.22f));
    // A gloss along the top half makes the button read as something to press.
    if (Fancy()) {
        const PixelRect gloss{p.min + Vec2{Px(3), Px(3)}, {p.size.x - Px(6), p.size.y * 0.45f}};
        list_.FillRoundRect(gloss, std::max(radius - Px(3), 0.0f), Color{1, 1, 1, 0.14f * base.a},
                            Color{1, 1, 1, 0.02f * base.a});
    }
    const Color border = (hovered || pressed) ? theme::kGold : Scaled(Lighten(base, 0.4f), 0.5f);
    list_.StrokeRoundRect(p, radius, std::max(1.5f, Px(hovered || pressed ? 3.0f : 2.0f)),
                          Scaled(border, base.a));
}

void UiPainter::FieldFace(const PixelRect& r, Color c, bool focused) {
    if (!Drawn()) return;
    const PixelRect p = view_.ToPixels(r);
    const float radius = Px(10);
    list_.FillRoundRect(p, radius, c, Darken(c, 0.08f));
    const Color border = focused ? theme::kGold : Color{0.35f, 0.37f, 0.42f, 0.8f * c.a};
    list_.StrokeRoundRect(p, radius, std::max(1.5f, Px(focused ? 3.0f : 2.0f)), border);
}

namespace {
// Shared by the drawing and the reading of a slider, so that the knob sits where the finger put
// it. The width limit of a quarter leaves at least half the width as track, even on a very narrow
// slider.
float KnobRadius(const PixelRect& r) {
    return std::min(16.0f, std::min(r.size.y * 0.45f, r.size.x * 0.25f));
}
}  // namespace

// localX is a fraction of the slider's width, 0 to 1. The knob's radius is taken off both ends, so
// the extremes can be reached with the knob fully inside. On a 200 x 40 slider the knob is 16 and
// the travel 168: localX 0.29 is 58 units, and (58 - 16) / 168 gives 0.25.
float UiPainter::SliderValueAt(const PixelRect& r, float localX) {
    const float knob = KnobRadius(r);
    const float travel = r.size.x - 2 * knob;
    return travel > 0 ? Mathf::Clamp01((localX * r.size.x - knob) / travel) : Mathf::Clamp01(localX);
}

void UiPainter::SliderFace(const PixelRect& r, float value, uint64_t key, bool interactable) {
    if (!Drawn()) return;
    value = Mathf::Clamp01(value);
    const float h = std::min(12.0f, r.size.y * 0.3f);
    const float knob = KnobRadius(r);
    const PixelRect track{{r.min.x + knob, r.center().y - h / 2}, {r.size.x - 2 * knob, h}};
    RoundRect(track, h / 2, Color{0.05f, 0.05f, 0.07f, 1}, Color{0.16f, 0.17f, 0.2f, 1});
    const Color fill = interactable ? theme::kGold : theme::kMuted;
    if (value > 0)
        RoundRect({track.min, {track.size.x * value, h}}, h / 2, Lighten(fill, 0.2f), Darken(fill, 0.15f));
    // The inverse of SliderValueAt: a value of 0.25 on a 200-unit slider puts the knob's centre at
    // 16 + 42 = 58.
    const Vec2 at{track.min.x + track.size.x * value, r.center().y};
    const bool active = Pressed(key) || Hovered(key);
    if (Fancy()) Circle(at + Vec2{0, 3}, knob, Color{0, 0, 0, 0.35f});
    Circle(at, knob, active ? Color{1, 0.95f, 0.8f, 1} : Color{0.92f, 0.92f, 0.94f, 1});
    Ring(at, knob, 3, fill);
}

void UiPainter::ToggleFace(const PixelRect& r, bool on, uint64_t key, bool interactable) {
    if (!Drawn()) return;
    const float h = std::min(r.size.y, 40.0f);
    // The pill keeps to the right end of r and leaves the rest free. A row 40 or more units high
    // gets a pill of 76 x 40.
    const PixelRect pill{{r.max().x - h * 1.9f, r.center().y - h / 2}, {h * 1.9f, h}};
    const Color track = on ? (interactable ? theme::kGold : theme::kMuted) : Color{0.2f, 0.21f, 0.25f, 1};
    RoundRect(pill, h / 2, Lighten(track, 0.1f), Darken(track, 0.2f));
    if (Hovered(key))
        list_.StrokeRoundRect(view_.ToPixels(pill), Px(h / 2), std::max(1.5f, Px(2)), theme::kGold);
    const float knob = h * 0.4f;
    // The knob's centre stays half a height from either end; with a radius of 0.4 of the height,
    // that leaves an even rim of a tenth, 4 units at height 40.
    const Vec2 at{on ? pill.max().x - h / 2 : pill.min.x + h / 2, pill.center().y};
    Circle(at, knob, Color{0.96f, 0.96f, 0.97f, 1});
}

// Method 2 fills a pie starting at -90 degrees, method 1 fills upward from the bottom edge, and
// any other value fills from the left.
void UiPainter::FilledBar(const PixelRect& r, Color c, float amount, int method) {
    if (!Drawn()) return;
    amount = Mathf::Clamp01(amount);
    if (amount <= 0 || c.a <= 0) return;
    if (method == 2) {
        list_.FillPie(view_.ToPixels(r.center()), Px(std::min(r.size.x, r.size.y) * 0.5f), -90, amount, c);
        return;
    }
    PixelRect part = r;
    if (method == 1) {
        part.size.y *= amount;
        // The height has to be reduced first, because the new top is measured back from the bottom
        // edge: a bar 100 high at 0.25 starts 25 above its bottom.
        part.min.y = r.max().y - part.size.y;
    } else {
        part.size.x *= amount;
    }
    // The radius follows the filled part and not the whole bar, so a sliver 6 units wide gets
    // radius 3 and its corners do not overlap.
    const float radius = std::min(10.0f, std::min(part.size.x, part.size.y) * 0.5f);
    RoundRect(part, radius, Lighten(c, 0.25f), Darken(c, 0.12f));
    if (Fancy() && part.size.y >= 8)
        RoundRect({part.min + Vec2{2, 2}, {std::max(part.size.x - 4, 0.0f), part.size.y * 0.35f}},
                  radius * 0.6f, Color{1, 1, 1, 0.25f * c.a}, Color{1, 1, 1, 0.05f * c.a});
}

// Painted from back to front: sky, glow, far skyline, near skyline, ground, then a dark band at
// the top. Only the tint's alpha is used. The skylines start left of r and can run past its right
// edge, as nothing here clips them.
void UiPainter::CityBackdrop(const PixelRect& r, Color tint) {
    if (!Drawn()) return;
    const float a = tint.a;
    const float horizon = r.min.y + r.size.y * 0.74f;
    Rect(r, Color{0.03f, 0.035f, 0.05f, a});
    list_.FillRectGradient(view_.ToPixels(PixelRect{r.min, {r.size.x, horizon - r.min.y}}),
                           Color{0.04f, 0.05f, 0.1f, a}, Color{0.2f, 0.1f, 0.1f, a});
    // The glow of the burning city behind the skyline.
    for (int i = 0; i < 6; ++i) {
        // The ellipses shrink from full size to a sixth, each very faint, so the glow builds up
        // toward the middle, where six layers together reach about 31% cover.
        const float k = 1.0f - static_cast<float>(i) / 6.0f;
        list_.FillConvex(Ellipse(list_, view_.ToPixels(Vec2{r.center().x, horizon}),
                                 Vec2{Px(r.size.x * 0.55f * k), Px(r.size.y * 0.3f * k)}),
                         Color{0.9f, 0.38f, 0.12f, 0.06f * a});
    }
    // Each far building takes three numbers: width, height, and whether it has a mast. With this
    // seed the first is about 47 units wide.
    Dice far(11);
    for (float x = r.min.x - 10; x < r.max().x;) {
        const float w = far.Range(34, 90), h = far.Range(70, 250);
        Rect({{x, horizon - h}, {w - 2, h}}, Color{0.08f, 0.085f, 0.12f, a});
        if (far.Next() < 0.3f)
            Rect({{x + w * 0.45f, horizon - h - 24}, {3, 24}}, Color{0.08f, 0.085f, 0.12f, a});
        x += w;
    }
    Dice near(29);
    for (float x = r.min.x - 20; x < r.max().x;) {
        const float w = near.Range(60, 130), h = near.Range(110, 320);
        // The towers stand 40 units below the horizon so that no gap shows at their feet; the
        // ground, drawn later from 30 below, covers the last 10.
        const PixelRect b{{x, horizon - h + 40}, {w - 4, h}};
        Rect(b, Color{0.025f, 0.028f, 0.04f, a});
        if (Fancy()) {
            for (float wy = b.min.y + 12; wy < horizon - 6; wy += 16) {
                for (float wx = b.min.x + 8; wx < b.max().x - 8; wx += 13) {
                    // One number decides both whether a window is lit and how brightly: below 0.22
                    // it is, with alpha from 0.35 to about 0.68. Windows draw on the same sequence
                    // as the buildings, so changing their grid also reshapes the towers that
                    // follow.
                    const float lit = near.Next();
                    if (lit < 0.22f)
                        Rect({{wx, wy}, {5, 7}},
                             Color{1.0f, 0.72f + 0.2f * lit, 0.3f, (0.35f + 1.5f * lit) * a});
                }
            }
        }
        x += w;
    }
    list_.FillRectGradient(
        view_.ToPixels(PixelRect{{r.min.x, horizon + 30}, {r.size.x, r.max().y - horizon - 30}}),
        Color{0.02f, 0.02f, 0.03f, a}, Color{0.01f, 0.01f, 0.015f, a});
    list_.FillRectGradient(view_.ToPixels(PixelRect{r.min, {r.size.x, r.size.y * 0.25f}}),
                           Color{0, 0, 0, 0.55f * a}, Color{0, 0, 0, 0});
}

// Discs laid from the outside in: a dark rim, the face at 84% of the radius, and an engraved ring
// at 62%. The highlight sits up and to the left.
void UiPainter::Coin(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const Vec2 centre = r.center();
    const float radius = std::min(r.size.x, r.size.y) * 0.5f;
    Circle(centre, radius, Darken(c, 0.35f));
    Circle(centre, radius * 0.84f, c);
    Ring(centre, radius * 0.62f, std::max(1.0f, radius * 0.1f), Darken(c, 0.25f));
    if (Fancy()) {
        list_.FillConvex(Ellipse(list_, view_.ToPixels(centre + Vec2{-radius * 0.3f, -radius * 0.35f}),
                                 Vec2{Px(radius * 0.3f), Px(radius * 0.18f)}),
                         Color{1, 1, 1, 0.45f * c.a});
    }
}

void UiPainter::Padlock(const PixelRect& r, Color shade) {
    if (!Drawn()) return;
    RoundRect(r, std::min(14.0f, std::min(r.size.x, r.size.y) * 0.28f), shade, shade);
    const float s = std::min(r.size.x, r.size.y) * 0.62f;
    const Vec2 c = r.center();
    const Color metal{0.86f, 0.87f, 0.9f, 1};
    const PixelRect body{{c.x - s * 0.4f, c.y - s * 0.08f}, {s * 0.8f, s * 0.56f}};
    // The shackle: a half ring over the body.
    std::vector<Vec2> arc;
    const float ar = s * 0.26f;
    const Vec2 top{c.x, body.min.y};
    for (int i = 0; i <= 16; ++i) {
        // With y growing downward, angles from pi to 2 pi trace the upper half circle from left to
        // right.
        const float t = glm::pi<float>() * (1.0f + static_cast<float>(i) / 16.0f);
        arc.push_back(view_.ToPixels(top + Vec2{std::cos(t) * ar, std::sin(t) * ar}));
    }
    // Short legs extend both ends of the arc a little below the body's top edge. The body is drawn
    // afterwards and hides the ends, so the shackle seems to enter it.
    arc.insert(arc.begin(), view_.ToPixels(top + Vec2{-ar, s * 0.05f}));
    arc.push_back(view_.ToPixels(top + Vec2{ar, s * 0.05f}));
    list_.StrokePolyline(arc, false, std::max(1.5f, Px(s * 0.12f)), Darken(metal, 0.15f));
    RoundRect(body, s * 0.1f, metal, Darken(metal, 0.3f));
    Circle({c.x, body.min.y + body.size.y * 0.42f}, s * 0.08f, Color{0.15f, 0.15f, 0.18f, 1});
    Rect({{c.x - s * 0.03f, body.min.y + body.size.y * 0.45f}, {s * 0.06f, s * 0.16f}},
         Color{0.15f, 0.15f, 0.18f, 1});
}

void UiPainter::Gear(Vec2 centre, float radius, Color c) {
    if (!Drawn()) return;
    for (int i = 0; i < 8; ++i) {
        const float a = glm::pi<float>() * 2 * static_cast<float>(i) / 8.0f;
        const Vec2 dir{std::cos(a), std::sin(a)}, side{-dir.y, dir.x};
        const float w = radius * 0.22f;
        // Each tooth narrows from 0.44 to 0.33 of the radius. Its root lies at 0.6, inside the
        // 0.74 disc drawn next, so no seam shows between tooth and wheel.
        std::vector<Vec2> tooth{
            centre + dir * (radius * 0.6f) - side * w, centre + dir * radius - side * w * 0.75f,
            centre + dir * radius + side * w * 0.75f, centre + dir * (radius * 0.6f) + side * w};
        for (Vec2& p : tooth) p = view_.ToPixels(p);
        list_.FillConvex(tooth, c);
    }
    Circle(centre, radius * 0.74f, c);
    // The hub is a dark disc and not an opening, so it has the same colour on any background.
    Circle(centre, radius * 0.32f, Color{0.08f, 0.09f, 0.11f, c.a});
}

void UiPainter::Horn(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const Vec2 m = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.5f;
    std::vector<Vec2> bell{m + Vec2{-s * 0.55f, -s * 0.2f}, m + Vec2{s * 0.25f, -s * 0.6f},
                           m + Vec2{s * 0.25f, s * 0.6f}, m + Vec2{-s * 0.55f, s * 0.2f}};
    for (Vec2& p : bell) p = view_.ToPixels(p);
    list_.FillConvex(bell, c);
    Rect({m + Vec2{-s * 0.8f, -s * 0.16f}, {s * 0.3f, s * 0.32f}}, c);
    for (int k = 1; k <= 2; ++k) {
        std::vector<Vec2> wave;
        // The sound waves are arcs about the bell's mouth, with radii 0.52 and 0.74 of s. The
        // outer one ends at 0.25 + 0.74 = 0.99 of s and so stays inside the icon's square.
        const float radius = s * (0.3f + 0.22f * static_cast<float>(k));
        for (int i = -4; i <= 4; ++i) {
            const float t = static_cast<float>(i) * 0.18f;
            wave.push_back(view_.ToPixels(m + Vec2{s * 0.25f + std::cos(t) * radius, std::sin(t) * radius}));
        }
        list_.StrokePolyline(wave, false, std::max(1.5f, Px(s * 0.08f)), c);
    }
}

void UiPainter::Bell(Vec2 centre, float radius, Color c) {
    if (!Drawn()) return;
    std::vector<Vec2> dome;
    // The points run left to right over the top, then to the lower right and lower left corners.
    // That order makes one closed outline; swapping the last two would cross it.
    for (int i = 0; i <= 12; ++i) {
        const float t = glm::pi<float>() * (1.0f + static_cast<float>(i) / 12.0f);
        dome.push_back(view_.ToPixels(
            centre + Vec2{std::cos(t) * radius * 0.62f, -radius * 0.25f + std::sin(t) * radius * 0.6f}));
    }
    dome.push_back(view_.ToPixels(centre + Vec2{radius * 0.8f, radius * 0.55f}));
    dome.push_back(view_.ToPixels(centre + Vec2{-radius * 0.8f, radius * 0.55f}));
    list_.FillConvex(dome, c);
    Circle(centre + Vec2{0, radius * 0.75f}, radius * 0.2f, c);
}

void UiPainter::Crosshair(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const Vec2 m = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.5f, w = std::max(2.0f, s * 0.12f), gap = s * 0.3f;
    const Color shadow{0, 0, 0, 0.5f * c.a};
    // The shadow pass draws all four arms one unit down and right before the coloured pass begins,
    // so no arm's shadow lies on another arm. In a 40-unit box each arm is 14 long and leaves 6
    // free around the centre.
    for (int pass = 0; pass < 2; ++pass) {
        const Color col = pass == 0 ? shadow : c;
        const Vec2 o = pass == 0 ? Vec2{1, 1} : Vec2{0, 0};
        Rect({m + o + Vec2{-s, -w / 2}, {s - gap, w}}, col);
        Rect({m + o + Vec2{gap, -w / 2}, {s - gap, w}}, col);
        Rect({m + o + Vec2{-w / 2, -s}, {w, s - gap}}, col);
        Rect({m + o + Vec2{-w / 2, gap}, {w, s - gap}}, col);
    }
    Circle(m, w * 0.6f, c);
}

void UiPainter::HitMark(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    if (c.a <= 0) return;
    const Vec2 m = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.5f, gap = s * 0.35f;
    const float width = std::max(2.0f, Px(s * 0.14f));
    // The directions are not normalised, so each stroke runs to a corner of the icon's square and
    // starts 35% of the way out, leaving the middle open.
    for (const Vec2 d : {Vec2{1, 1}, Vec2{-1, 1}, Vec2{1, -1}, Vec2{-1, -1}})
        list_.StrokePolyline({view_.ToPixels(m + d * gap), view_.ToPixels(m + d * s)}, false, width, c);
}

// Eyes, nose and the gaps between the teeth are dark shapes painted over the bone, so they must
// come after it. The gaps end at 0.8 of s, level with the bottom of the jaw.
void UiPainter::Skull(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const Vec2 m = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.5f;
    list_.FillConvex(
        Ellipse(list_, view_.ToPixels(m + Vec2{0, -s * 0.15f}), Vec2{Px(s * 0.8f), Px(s * 0.7f)}), c);
    RoundRect({m + Vec2{-s * 0.45f, s * 0.25f}, {s * 0.9f, s * 0.55f}}, s * 0.12f, c, c);
    const Color hole{0.05f, 0.05f, 0.06f, c.a};
    Circle(m + Vec2{-s * 0.3f, -s * 0.1f}, s * 0.2f, hole);
    Circle(m + Vec2{s * 0.3f, -s * 0.1f}, s * 0.2f, hole);
    list_.FillConvex({view_.ToPixels(m + Vec2{0, s * 0.12f}), view_.ToPixels(m + Vec2{s * 0.1f, s * 0.3f}),
                      view_.ToPixels(m + Vec2{-s * 0.1f, s * 0.3f})},
                     hole);
    for (int i = -1; i <= 1; ++i)
        Rect({m + Vec2{s * 0.2f * static_cast<float>(i) - s * 0.03f, s * 0.58f}, {s * 0.06f, s * 0.22f}},
             hole);
}

void UiPainter::GrenadeIcon(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const float s = std::min(r.size.x, r.size.y) * 0.5f;
    // Half the short side in from the left edge: in a wide rectangle the icon keeps to the left,
    // and in a square it is centred.
    const Vec2 m{r.min.x + s, r.center().y};
    list_.FillConvex(
        Ellipse(list_, view_.ToPixels(m + Vec2{0, s * 0.15f}), Vec2{Px(s * 0.55f), Px(s * 0.7f)}), c);
    Rect({m + Vec2{-s * 0.25f, -s * 0.75f}, {s * 0.5f, s * 0.25f}}, c);
    list_.StrokePolyline(
        {view_.ToPixels(m + Vec2{s * 0.25f, -s * 0.65f}), view_.ToPixels(m + Vec2{s * 0.75f, -s * 0.2f})},
        false, std::max(1.5f, Px(s * 0.12f)), c);
}

void UiPainter::MiniMap(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    RoundRect(r, 14, c, c);
    list_.StrokeRoundRect(view_.ToPixels(r), Px(14), std::max(1.5f, Px(2)), WithAlpha(theme::kGold, 0.7f));
    for (int i = 1; i < 4; ++i) {
        const float t = static_cast<float>(i) / 4.0f;
        Rect({{r.min.x + r.size.x * t, r.min.y + 6}, {1, r.size.y - 12}}, Color{1, 1, 1, 0.08f});
        Rect({{r.min.x + 6, r.min.y + r.size.y * t}, {r.size.x - 12, 1}}, Color{1, 1, 1, 0.08f});
    }
    const Vec2 m = r.center();
    const float s = std::min(r.size.x, r.size.y) * 0.08f;
    // The arrow is fixed at the centre and points up; the method takes no heading to turn it by.
    list_.FillConvex({view_.ToPixels(m + Vec2{0, -s * 1.4f}), view_.ToPixels(m + Vec2{s, s}),
                      view_.ToPixels(m + Vec2{-s, s})},
                     theme::kGold);
}

// Four bands, each a trapezoid cut at 45 degrees, meet at the corners without overlapping, which
// would show as brighter patches. The depth is 28% of the short side, 140 for 1000 x 500, so
// opposite bands cannot meet.
void UiPainter::EdgeGlow(const PixelRect& r, Color c) {
    if (!Drawn()) return;
    const float depth = std::min(r.size.x, r.size.y) * 0.28f;
    // Keeps the colour and drops only the alpha, so the glow fades out without turning toward
    // another hue.
    const Color clear = WithAlpha(c, 0);
    const Vec2 a = r.min, b{r.max().x, r.min.y}, d{r.min.x, r.max().y}, e = r.max();
    const Vec2 ia = a + Vec2{depth, depth}, ib = b + Vec2{-depth, depth}, id = d + Vec2{depth, -depth},
               ie = e - Vec2{depth, depth};
    // Takes the two outer corners first and then the inner ones, in order round the shape; the
    // colour list relies on this to be full outside and clear inside.
    auto band = [&](Vec2 o1, Vec2 o2, Vec2 i2, Vec2 i1) {
        list_.FillConvex({view_.ToPixels(o1), view_.ToPixels(o2), view_.ToPixels(i2), view_.ToPixels(i1)}, c,
                         {c, c, clear, clear});
    };
    band(a, b, ib, ia);
    band(b, e, ie, ib);
    band(e, d, id, ie);
    band(d, a, ia, id);
}

void UiPainter::DamageMarker(const PixelRect& r, float degrees, Color c) {
    if (!Drawn()) return;
    const Vec2 m = r.center();
    const float w = r.size.x * 0.5f, h = r.size.y * 0.5f;
    const float rad = glm::radians(degrees);
    // Zero degrees points up and the angle grows clockwise on screen: at 90, out is (1, 0) and the
    // tip points right. The marker turns about the centre of r, so placing it around the screen is
    // up to the caller.
    const Vec2 right{std::cos(rad), std::sin(rad)}, out{std::sin(rad), -std::cos(rad)};
    auto at = [&](float x, float y) { return view_.ToPixels(m + right * x + out * y); };
    // A flat arrowhead: its tip outward, toward the attacker.
    list_.FillConvex({at(-w, -h), at(0, h), at(w, -h)}, c);
}

// Adds a request to the list with its target already in pixels. Lighting follows the quality
// setting, and the name is moved in, not copied.
void UiPainter::Model(std::string model, const PixelRect& r, Quat rotation, Color tint) {
    if (!Drawn()) return;
    ModelDraw d;
    d.model = std::move(model);
    d.target = view_.ToPixels(r);
    d.rotation = rotation;
    d.tint = tint;
    d.lit = Fancy();
    list_.AddModel(std::move(d));
}

}  // namespace velmora::app

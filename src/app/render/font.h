// Fonts for the UI: TrueType faces rasterised on demand (stb_truetype) into one shared atlas, and
// the layout of coloured text in a rectangle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/render/draw_list.h"
#include "platform/ui/text.h"

namespace velmora::app {

// A one-channel coverage bitmap that glyphs are packed into in rows. Texel (0,0)..(1,1) is fully
// covered, for the shapes that share the texture.
class GlyphAtlas {
  public:
    static constexpr int kSize = 2048;

    GlyphAtlas();
    // A free spot of w x h texels (with a texel of padding), or nothing when the atlas is full.
    std::optional<glm::ivec2> Allocate(int w, int h);
    // Empties the atlas (every glyph must be rasterised again); bumps generation().
    void Reset();

    uint8_t* Row(int y) { return pixels_.data() + static_cast<size_t>(y) * kSize; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    Vec2 WhiteUv() const { return {1.0f / kSize, 1.0f / kSize}; }
    // Rows changed since the renderer last uploaded them: [dirtyBegin, dirtyEnd).
    int dirtyBegin = 0;
    int dirtyEnd = kSize;
    uint32_t generation() const { return generation_; }
    // A glyph did not fit since the last Reset.
    bool overflowed() const { return overflowed_; }
    void MarkDirty(int y0, int y1);

  private:
    std::vector<uint8_t> pixels_;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
    uint32_t generation_ = 0;
    bool overflowed_ = false;
};

struct Glyph {
    float advance = 0;        // pixels
    glm::ivec2 offset{0, 0};  // of the bitmap's top-left from the pen on the baseline
    glm::ivec2 size{0, 0};    // of the bitmap; 0 for blanks
    Vec2 uv0{0, 0}, uv1{0, 0};
};

struct TextLayout;

class Font {
  public:
    // Reads a TrueType file; null (and `error` set) when it cannot be read or parsed.
    static std::unique_ptr<Font> Load(const std::filesystem::path& file, GlyphAtlas& atlas,
                                      std::string* error);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The glyph of `codepoint` at `pixels` per em; a missing glyph draws the font's box.
    const Glyph& Get(uint32_t codepoint, int pixels);
    float Kerning(uint32_t left, uint32_t right, int pixels) const;
    float Ascent(int pixels) const;
    float Descent(int pixels) const;  // negative: below the baseline
    float LineHeight(int pixels) const;

  private:
    Font(std::vector<unsigned char> data, GlyphAtlas& atlas);
    float Scale(int pixels) const;

    struct Face;
    std::vector<unsigned char> data_;
    std::unique_ptr<Face> face_;
    GlyphAtlas& atlas_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    // Kerning of each pair of code points met so far, in font units: the font's own table is
    // searched anew on every call, and the same labels are measured every frame.
    mutable std::unordered_map<uint64_t, int> kerning_;
    friend const TextLayout& CachedLayoutText(Font&, const std::vector<ColorRun>&, PixelRect, int,
                                              TextAlignment, bool);
    struct LayoutCache;
    std::unique_ptr<LayoutCache> layouts_;
    uint32_t atlasGeneration_ = 0;
};

// One glyph placed on the screen.
struct PlacedGlyph {
    PixelRect rect;
    Vec2 uv0, uv1;
    Color color;
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    PixelRect bounds;  // the lines' boxes together (empty text: zero size at the anchor point)
    int lines = 0;
};

// Lays `runs` out in `box` (pixels): words wrap at the box's width when `wrap`, lines break at
// '\n', and the block sits in the box as `alignment` says. Text that does not fit spills over.
TextLayout LayoutText(Font& font, const std::vector<ColorRun>& runs, PixelRect box, int pixels,
                      TextAlignment alignment, bool wrap = true);
// LayoutText, remembered by the font while its glyph atlas keeps its glyphs: the same texts are laid
// out in the same boxes frame after frame. The answer holds until the next call.
const TextLayout& CachedLayoutText(Font& font, const std::vector<ColorRun>& runs, PixelRect box, int pixels,
                                   TextAlignment alignment, bool wrap = true);
// Width in pixels of one line of plain text.
float MeasureText(Font& font, std::string_view text, int pixels);

// The code points of UTF-8 text; a malformed byte reads as U+FFFD.
std::vector<uint32_t> DecodeUtf8(std::string_view text);

}  // namespace velmora::app

// Glyph rasterising, atlas packing and text layout.
#include "app/render/font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <stb_truetype.h>

namespace velmora::app {

// ---- atlas ----

GlyphAtlas::GlyphAtlas() : pixels_(static_cast<size_t>(kSize) * kSize, 0) {
    // The first generation is therefore 1, and the whole bitmap starts out marked for upload.
    Reset();
}

// Every UV handed out earlier is stale once this has run. Raising generation_ is how fonts learn
// of it: they compare it with the value they last saw and drop their glyphs and layouts.
void GlyphAtlas::Reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    // The block is 3x3 although WhiteUv() points at the corner between texels 0 and 1, so a
    // linearly filtered sample there blends only full texels.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) pixels_[static_cast<size_t>(y) * kSize + x] = 255;
    // Packing starts to the right of the white block, and the first shelf is already 4 rows high,
    // so no later shelf can begin inside the block.
    shelfX_ = 4;
    shelfY_ = 0;
    shelfHeight_ = 4;
    overflowed_ = false;
    ++generation_;
    MarkDirty(0, kSize);
}

// One range is kept, so two distant changes also cover the rows between them: 10..20 and then
// 100..110 gives 10..110. An empty range is replaced rather than merged, or its stale bounds would
// stretch the new one.
void GlyphAtlas::MarkDirty(int y0, int y1) {
    if (dirtyBegin >= dirtyEnd) {
        dirtyBegin = y0;
        dirtyEnd = y1;
    } else {
        dirtyBegin = std::min(dirtyBegin, y0);
        dirtyEnd = std::max(dirtyEnd, y1);
    }
}

// Packs in shelves: glyphs go left to right, and when a row is full the next one starts below its
// tallest glyph. On a fresh atlas a 20x30 glyph lands at (4,0) and takes 21x31 texels, so the next
// starts at x = 25 and the next shelf at y = 31 if nothing taller joins the row.
std::optional<glm::ivec2> GlyphAtlas::Allocate(int w, int h) {
    // The spare column and row keep linear filtering from bleeding one glyph into its neighbour.
    const int pw = w + 1, ph = h + 1;
    if (shelfX_ + pw > kSize) {
        shelfY_ += shelfHeight_;
        shelfX_ = 0;
        shelfHeight_ = 0;
    }
    if (pw > kSize || shelfY_ + ph > kSize) {
        // The flag stays up until Reset, even if a smaller glyph still finds room afterwards.
        overflowed_ = true;
        return std::nullopt;
    }
    const glm::ivec2 at{shelfX_, shelfY_};
    shelfX_ += pw;
    shelfHeight_ = std::max(shelfHeight_, ph);
    return at;
}

// ---- font ----

struct Font::Face {
    // stb keeps a pointer into the font's bytes here, so data_ must stay in place and unchanged
    // for as long as the face is used.
    stbtt_fontinfo info;
};

// Leaves the face uninitialised; Load finishes the job. The atlas is held by reference and must
// outlive the font.
Font::Font(std::vector<unsigned char> data, GlyphAtlas& atlas)
    : data_(std::move(data)),
      face_(std::make_unique<Face>()),
      atlas_(atlas),
      atlasGeneration_(atlas.generation()) {}

struct Font::LayoutCache {
    // The atlas generation whose UVs the layouts in byKey carry. It starts at 0, which a
    // constructed atlas has already passed, so the first look-up always synchronises.
    uint32_t generation = 0;
    std::unordered_map<std::string, TextLayout> byKey;
    std::string key;      // the key of the latest look-up, its room kept from one text to the next
    TextLayout uncached;  // laid out while the atlas started afresh: good for its own frame only
};

// Defined here because the unique_ptr members can only be destroyed where Face and LayoutCache are
// complete types.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file, GlyphAtlas& atlas, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot read the font " + file.string();
        return nullptr;
    }
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The bytes move into the font before stb sees them, so the pointer stb keeps refers to their
    // final home.
    std::unique_ptr<Font> font(new Font(std::move(data), atlas));
    // Index 0 picks the first face of a collection; a plain font file has its only face there. A
    // negative offset means the data was not recognised.
    const int offset = stbtt_GetFontOffsetForIndex(font->data_.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&font->face_->info, font->data_.data(), offset)) {
        if (error) *error = "not a TrueType font: " + file.string();
        return nullptr;
    }
    return font;
}

// Maps the em square, not ascent to descent, onto `pixels`: a font of 2048 units per em at 16
// pixels scales by 1/128.
float Font::Scale(int pixels) const {
    return stbtt_ScaleForMappingEmToPixels(&face_->info, static_cast<float>(pixels));
}

float Font::Ascent(int pixels) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
    return static_cast<float>(ascent) * Scale(pixels);
}

float Font::Descent(int pixels) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
    return static_cast<float>(descent) * Scale(pixels);
}

float Font::LineHeight(int pixels) const {
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&face_->info, &ascent, &descent, &gap);
    // Descent is negative, so subtracting it adds its depth: 1900, -500 and a gap of 0 make 2400
    // units, or 18.75 pixels at a scale of 1/128.
    return static_cast<float>(ascent - descent + gap) * Scale(pixels);
}

// The cached value is unscaled, so one entry serves every pixel size. Pairs without kerning are
// stored too, as 0, and are not searched again.
float Font::Kerning(uint32_t left, uint32_t right, int pixels) const {
    const uint64_t pair = static_cast<uint64_t>(left) << 32 | right;
    auto it = kerning_.find(pair);
    if (it == kerning_.end())
        it = kerning_
                 .emplace(pair, stbtt_GetCodepointKernAdvance(&face_->info, static_cast<int>(left),
                                                              static_cast<int>(right)))
                 .first;
    return static_cast<float>(it->second) * Scale(pixels);
}

// Rasterises on first use and answers from glyphs_ afterwards. The reference survives further
// insertions, as unordered_map keeps its elements in place, but not the clearing that follows an
// atlas reset.
const Glyph& Font::Get(uint32_t codepoint, int pixels) {
    if (atlasGeneration_ != atlas_.generation()) {
        glyphs_.clear();
        atlasGeneration_ = atlas_.generation();
    }
    // The low 16 bits hold the size and the code point sits above them, so each size of a
    // character is a separate entry.
    const uint64_t key = static_cast<uint64_t>(codepoint) << 16 | static_cast<uint64_t>(pixels & 0xFFFF);
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;

    const float scale = Scale(pixels);
    const int index = stbtt_FindGlyphIndex(&face_->info, static_cast<int>(codepoint));
    Glyph g;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(&face_->info, index, &advance, &bearing);
    g.advance = static_cast<float>(advance) * scale;
    // The box is relative to the pen on the baseline with y down, so y0 is negative for a glyph
    // that rises above it.
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&face_->info, index, scale, scale, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    if (w > 0 && h > 0) {
        if (auto at = atlas_.Allocate(w, h)) {
            // Draws straight into the atlas; kSize as the stride makes stb step a whole atlas row
            // between glyph rows.
            stbtt_MakeGlyphBitmap(&face_->info, atlas_.Row(at->y) + at->x, w, h, GlyphAtlas::kSize, scale,
                                  scale, index);
            atlas_.MarkDirty(at->y, at->y + h);
            g.offset = {x0, y0};
            g.size = {w, h};
            // The UVs run along texel edges, so a quad of exactly g.size pixels shows the bitmap
            // one to one. A glyph at x = 512 starts at u = 512 / 2048 = 0.25.
            const float s = 1.0f / GlyphAtlas::kSize;
            g.uv0 = Vec2{static_cast<float>(at->x), static_cast<float>(at->y)} * s;
            g.uv1 = Vec2{static_cast<float>(at->x + w), static_cast<float>(at->y + h)} * s;
        }
        // A full atlas leaves the glyph blank this time; the front end resets the atlas between frames.
    }
    // A glyph that found no room is stored as well, with its advance but zero size, so it is not
    // tried again until the generation changes.
    return glyphs_.emplace(key, g).first->second;
}

// ---- text ----

std::vector<uint32_t> DecodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        }
        size_t extra = 0;
        uint32_t cp = 0;
        // The lead byte's high bits give the number of continuation bytes, its low bits the top of
        // the code point. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
        if ((b & 0xE0) == 0xC0) {
            extra = 1;
            cp = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            extra = 2;
            cp = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            extra = 3;
            cp = b & 0x07;
        }
        // A stray continuation byte leaves extra at 0, and a sequence cut off by the end of the
        // text fails the length test before anything past it is read.
        bool ok = extra > 0 && i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = cp << 6 | (c & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only one byte is skipped, so decoding picks up again at the next valid lead byte. E2
            // 82 at the end of a text yields two U+FFFD.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Sums advances and kerning the way WidthOf does, so it agrees with the layout of a single line.
// Measuring goes through Get and so also rasterises the glyphs.
float MeasureText(Font& font, std::string_view text, int pixels) {
    float width = 0;
    uint32_t previous = 0;
    for (uint32_t cp : DecodeUtf8(text)) {
        if (previous) width += font.Kerning(previous, cp, pixels);
        width += font.Get(cp, pixels).advance;
        previous = cp;
    }
    return width;
}

namespace {

// Colour travels with each letter, so words can wrap and kern across the border between two runs.
struct Letter {
    uint32_t cp;
    Color color;
};

struct Line {
    std::vector<Letter> letters;
    float width = 0;
};

// Kerning counts only between letters inside the range, so a line's first letter is not pulled
// towards the one before the break.
float WidthOf(Font& font, const std::vector<Letter>& letters, size_t begin, size_t end, int pixels) {
    float w = 0;
    for (size_t i = begin; i < end; ++i) {
        if (i > begin) w += font.Kerning(letters[i - 1].cp, letters[i].cp, pixels);
        w += font.Get(letters[i].cp, pixels).advance;
    }
    return w;
}

// Breaks one paragraph into lines no wider than `maxWidth` at blanks (a longer word keeps its line).
void WrapParagraph(Font& font, const std::vector<Letter>& p, float maxWidth, bool wrap, int pixels,
                   std::vector<Line>& out) {
    size_t start = 0;
    while (true) {
        size_t end = p.size();
        // The rest of the paragraph is measured first; if it fits, or wrapping is off, it becomes
        // the last line.
        if (wrap && WidthOf(font, p, start, end, pixels) > maxWidth) {
            size_t lastBreak = start;
            for (size_t i = start; i < p.size(); ++i) {
                if (p[i].cp == ' ') {
                    // Stops at the first blank whose text is too wide, provided an earlier break
                    // exists. For "aaa bbb ccc" with one unit a letter and room for 5, the blank
                    // at 3 is noted, the one at 7 is too far, and the line ends at 3. An overlong
                    // first word has no earlier break and so runs to its own blank.
                    if (WidthOf(font, p, start, i, pixels) > maxWidth && lastBreak > start) break;
                    lastBreak = i;
                }
            }
            // With no usable blank, end stays at the paragraph's end. Either way end lies beyond
            // start whenever the loop goes on, so it terminates.
            if (lastBreak > start) end = lastBreak;
        }
        Line line;
        line.letters.assign(p.begin() + static_cast<std::ptrdiff_t>(start),
                            p.begin() + static_cast<std::ptrdiff_t>(end));
        while (!line.letters.empty() && line.letters.back().cp == ' ') line.letters.pop_back();
        // Measured after the trailing blanks are gone, so they do not shift centred or
        // right-aligned lines.
        line.width = WidthOf(font, line.letters, 0, line.letters.size(), pixels);
        out.push_back(std::move(line));
        if (end >= p.size()) return;
        start = end;
        while (start < p.size() && p[start].cp == ' ') ++start;
        // Blanks alone after the break do not make another line.
        if (start >= p.size()) return;
    }
}

}  // namespace

TextLayout LayoutText(Font& font, const std::vector<ColorRun>& runs, PixelRect box, int pixels,
                      TextAlignment alignment, bool wrap) {
    TextLayout layout;
    pixels = std::max(pixels, 1);
    // There is always at least one paragraph, and an empty one still becomes a line, so blank
    // lines keep their height and empty text counts as one line.
    std::vector<std::vector<Letter>> paragraphs(1);
    for (const ColorRun& run : runs) {
        for (uint32_t cp : DecodeUtf8(run.text)) {
            // Dropping it makes "\r\n" a single break.
            if (cp == '\r') continue;
            if (cp == '\n') {
                paragraphs.emplace_back();
                continue;
            }
            paragraphs.back().push_back({cp == '\t' ? ' ' : cp, run.color});
        }
    }
    std::vector<Line> lines;
    for (const auto& p : paragraphs) WrapParagraph(font, p, box.size.x, wrap, pixels, lines);

    const int a = static_cast<int>(alignment);
    // The arithmetic takes the alignments as numbered row by row, three to a row: 5 gives column 2
    // and row 1, right and middle.
    const int column = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float lineHeight = font.LineHeight(pixels);
    const float blockHeight = lineHeight * static_cast<float>(lines.size());
    float top = box.min.y;
    // A block taller than the box makes this negative, so it spills equally above and below.
    if (row == 1) top += (box.size.y - blockHeight) * 0.5f;
    if (row == 2) top += box.size.y - blockHeight;
    const float ascent = font.Ascent(pixels);

    // Inverted on purpose: the first line with letters replaces both corners, and if none does,
    // lo.x > hi.x marks the text as empty.
    Vec2 lo{INFINITY, INFINITY}, hi{-INFINITY, -INFINITY};
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        float x = box.min.x;
        if (column == 1) x += (box.size.x - line.width) * 0.5f;
        if (column == 2) x += box.size.x - line.width;
        const float lineTop = top + lineHeight * static_cast<float>(li);
        // Rounded from each line's exact top, so glyph bitmaps meet whole pixel rows and the error
        // does not add up over the lines.
        const float baseline = std::round(lineTop + ascent);
        if (!line.letters.empty()) {
            lo = glm::min(lo, Vec2{x, lineTop});
            hi = glm::max(hi, Vec2{x + line.width, lineTop + lineHeight});
        }
        for (size_t i = 0; i < line.letters.size(); ++i) {
            if (i > 0) x += font.Kerning(line.letters[i - 1].cp, line.letters[i].cp, pixels);
            const Glyph& g = font.Get(line.letters[i].cp, pixels);
            if (g.size.x > 0) {
                // Only the drawn position is rounded; x keeps its fraction, so the line ends where
                // its measured width says.
                const Vec2 at{std::round(x) + static_cast<float>(g.offset.x),
                              baseline + static_cast<float>(g.offset.y)};
                layout.glyphs.push_back({{at, Vec2{g.size}}, g.uv0, g.uv1, line.letters[i].color});
            }
            x += g.advance;
        }
    }
    layout.lines = static_cast<int>(lines.size());
    if (lo.x <= hi.x)
        layout.bounds = {lo, hi - lo};
    else
        layout.bounds = {box.center(), {0, 0}};
    return layout;
}

const TextLayout& CachedLayoutText(Font& font, const std::vector<ColorRun>& runs, PixelRect box, int pixels,
                                   TextAlignment alignment, bool wrap) {
    // Texts that change every frame (timers, counters) would grow it without end.
    constexpr size_t kMostKept = 512;
    if (!font.layouts_) font.layouts_ = std::make_unique<Font::LayoutCache>();
    Font::LayoutCache& cache = *font.layouts_;
    // Layouts hold UVs, so a new generation makes all of them useless. Reaching the size limit
    // also drops everything, which is one reason an earlier answer cannot be kept past the next
    // call.
    if (cache.generation != font.atlas_.generation() || cache.byKey.size() > kMostKept) {
        cache.byKey.clear();
        cache.generation = font.atlas_.generation();
    }
    std::string& key = cache.key;
    key.clear();
    // Values go in as raw bytes, so a hit needs the box, size and colours to match bit for bit.
    auto add = [&key](const auto& value) { key.append(reinterpret_cast<const char*>(&value), sizeof value); };
    add(box);
    add(pixels);
    add(alignment);
    add(wrap);
    for (const ColorRun& run : runs) {
        add(run.color);
        // The length marks where a run's text ends, so different splits of text and colour cannot
        // produce the same key.
        add(run.text.size());
        key += run.text;
    }
    if (auto it = cache.byKey.find(key); it != cache.byKey.end()) return it->second;
    TextLayout layout = LayoutText(font, runs, box, pixels, alignment, wrap);
    // The generation moved during the layout, so its glyphs may mix UVs of two atlas states; the
    // result is handed out once and not stored under the key.
    if (cache.generation != font.atlas_.generation()) {
        cache.byKey.clear();
        cache.generation = font.atlas_.generation();
        cache.uncached = std::move(layout);
        return cache.uncached;
    }
    return cache.byKey.emplace(key, std::move(layout)).first->second;
}

}  // namespace velmora::app

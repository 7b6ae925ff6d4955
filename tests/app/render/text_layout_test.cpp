// Text as the renderer lays it out: code points, colour runs, wrapping, alignment and the atlas.
#include "app/render/font.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/ui_painter.h"

namespace velmora {
namespace {

class TextLayoutTest : public ::testing::Test {
  protected:
    TextLayoutTest() {
        std::string error;
        fonts = app::Fonts::Load(nullptr, &error);
        EXPECT_TRUE(fonts) << error;
    }
    app::Font& font() { return *fonts->regular; }
    std::unique_ptr<app::Fonts> fonts;
};

TEST(Utf8Test, DecodesCodePointsAndReplacesBrokenBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> expected;
    };
    const std::vector<Case> cases = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9", {0xE9}},                     // é
        {"\xE2\x82\xAC", {0x20AC}},               // €
        {"\xF0\x9F\x94\xAB", {0x1F52B}},          // four bytes
        {"\xC3", {0xFFFD}},                       // cut short
        {"\xE2\x28\xA1", {0xFFFD, '(', 0xFFFD}},  // a bad continuation
        {"\xFFx", {0xFFFD, 'x'}},
    };
    for (const Case& c : cases) EXPECT_EQ(app::DecodeUtf8(c.text), c.expected) << c.text;
}

TEST_F(TextLayoutTest, EachRunKeepsItsColour) {
    const Color base{1, 1, 1, 1};
    const auto runs = SplitColorMarkup("Kills: <color=red>3</color>/5", base);
    const app::TextLayout layout =
        app::LayoutText(font(), runs, {{0, 0}, {400, 40}}, 20, TextAlignment::MiddleLeft);
    std::vector<Color> colors;
    for (const auto& g : layout.glyphs) colors.push_back(g.color);
    ASSERT_EQ(colors.size(), 9u);  // the blank has no glyph: K i l l s : 3 / 5
    EXPECT_EQ(colors[6], (Color{1, 0, 0, 1}));
    for (size_t i : {0u, 5u, 7u, 8u}) EXPECT_EQ(colors[i], base) << i;
}

TEST_F(TextLayoutTest, WordsWrapAtTheBoxWidth) {
    const std::vector<ColorRun> runs{{"Win missions or watch a video for coins", Color::White()}};
    const PixelRect narrow{{100, 100}, {160, 200}};
    const app::TextLayout wrapped = app::LayoutText(font(), runs, narrow, 20, TextAlignment::UpperLeft);
    EXPECT_GT(wrapped.lines, 2);
    EXPECT_LE(wrapped.bounds.size.x, narrow.size.x + 0.5f);
    const app::TextLayout oneLine =
        app::LayoutText(font(), runs, narrow, 20, TextAlignment::UpperLeft, false);
    EXPECT_EQ(oneLine.lines, 1);
    EXPECT_GT(oneLine.bounds.size.x, narrow.size.x);
    const app::TextLayout breaks =
        app::LayoutText(font(), {{"one\ntwo", Color::White()}}, narrow, 20, TextAlignment::UpperLeft);
    EXPECT_EQ(breaks.lines, 2);
}

TEST_F(TextLayoutTest, TheBlockSitsInTheBoxAsItsAlignmentSays) {
    const std::vector<ColorRun> runs{{"PLAY", Color::White()}};
    const PixelRect box{{100, 100}, {400, 100}};
    struct Case {
        TextAlignment alignment;
        int column, row;  // 0 start, 1 middle, 2 end
    };
    for (const Case& c : {Case{TextAlignment::UpperLeft, 0, 0}, Case{TextAlignment::MiddleCenter, 1, 1},
                          Case{TextAlignment::LowerRight, 2, 2}, Case{TextAlignment::UpperCenter, 1, 0},
                          Case{TextAlignment::MiddleRight, 2, 1}}) {
        const PixelRect b = app::LayoutText(font(), runs, box, 30, c.alignment).bounds;
        const float gapLeft = b.min.x - box.min.x, gapRight = box.max().x - b.max().x;
        const float gapTop = b.min.y - box.min.y, gapBottom = box.max().y - b.max().y;
        auto check = [](int where, float before, float after) {
            if (where == 0) return std::abs(before) < 1.0f;
            if (where == 2) return std::abs(after) < 1.0f;
            return std::abs(before - after) < 1.0f;
        };
        EXPECT_TRUE(check(c.column, gapLeft, gapRight))
            << static_cast<int>(c.alignment) << " " << gapLeft << " " << gapRight;
        EXPECT_TRUE(check(c.row, gapTop, gapBottom))
            << static_cast<int>(c.alignment) << " " << gapTop << " " << gapBottom;
    }
}

TEST_F(TextLayoutTest, AFullAtlasSaysSoAndStartsAfreshWhenReset) {
    app::GlyphAtlas& atlas = fonts->atlas;
    EXPECT_FALSE(atlas.overflowed());
    for (int size = 60; size < 400 && !atlas.overflowed(); size += 10)
        for (char c = 'A'; c <= 'Z'; ++c) font().Get(static_cast<uint32_t>(c), size);
    ASSERT_TRUE(atlas.overflowed());
    const uint32_t generation = atlas.generation();
    atlas.Reset();
    EXPECT_FALSE(atlas.overflowed());
    EXPECT_NE(atlas.generation(), generation);
    // Glyphs are made again for the fresh atlas.
    EXPECT_GT(font().Get('A', 60).size.x, 0);
}

}  // namespace
}  // namespace velmora

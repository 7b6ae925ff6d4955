// Tests of the colour mark-up split: tags, colours, nesting and what is shown as plain text.
#include "platform/ui/text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace velmora {

// Checks how a marked-up string is cut into ColorRuns, and how the same string reads once its tags
// are stripped. Each table row pairs an input with the exact runs expected, and one parameterized
// test compares them against a base colour. This printer makes a mismatch readable; gtest finds it
// by argument-dependent lookup, so it stands outside the unnamed namespace.
void PrintTo(const ColorRun& run, std::ostream* os) {
    *os << '"' << run.text << "\" (" << run.color.r << ", " << run.color.g << ", " << run.color.b << ", "
        << run.color.a << ")";
}

namespace {

// Differs from every colour the tags below produce, so text left in the base colour cannot be
// mistaken for coloured text.
constexpr Color kBase{0.2f, 0.3f, 0.4f, 1};
constexpr Color kRed{1, 0, 0, 1};
// The named green is 128 of 255, not full intensity.
constexpr Color kGreen{0, 128 / 255.0f, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};
constexpr Color kYellow{1, 1, 0, 1};
constexpr Color kOrange{1, 165 / 255.0f, 0, 1};

struct MarkupCase {
    const char* markup;
    std::vector<ColorRun> runs;
};

class ColorMarkup : public testing::TestWithParam<MarkupCase> {};

TEST_P(ColorMarkup, SplitsIntoColouredRuns) {
    // The markup is streamed so that a failure names its input.
    EXPECT_EQ(SplitColorMarkup(GetParam().markup, kBase), GetParam().runs) << GetParam().markup;
}

// Neighbouring runs of one colour merge, which is why two red tags give a single "ab", and an
// empty coloured span gives no run. A closing tag pairs with the innermost open one: in
// "<color=red>a<color=blue>b</color>" it closes blue, so the red tag has no partner and is shown
// literally, with its a, in the base colour. Six hex digits leave alpha at 1; eight add it, so a
// final 80 is 128 / 255.
INSTANTIATE_TEST_SUITE_P(
    Cases, ColorMarkup,
    testing::Values(
        MarkupCase{"Your Earning $:0.125", {{"Your Earning $:0.125", kBase}}}, MarkupCase{"", {}},
        MarkupCase{"<color=red>Please connet to internet</color>", {{"Please connet to internet", kRed}}},
        MarkupCase{" <color=green>You are Registering...</color>",
                   {{" ", kBase}, {"You are Registering...", kGreen}}},
        // A blank before the closing bracket, as one of the game's messages has it.
        MarkupCase{"<color=green >Succesully Registered</color>", {{"Succesully Registered", kGreen}}},
        MarkupCase{"a<color=blue>b</color>c", {{"a", kBase}, {"b", kBlue}, {"c", kBase}}},
        MarkupCase{"<color=yellow>y</color><color=orange>o</color>", {{"y", kYellow}, {"o", kOrange}}},
        MarkupCase{"<color=white>w</color><color=black>k</color>",
                   {{"w", Color::White()}, {"k", Color::Black()}}},
        MarkupCase{"<COLOR=Red>x</Color>", {{"x", kRed}}},
        MarkupCase{"<color=\"red\">q</color>", {{"q", kRed}}},
        MarkupCase{"<color=#FF8000>h</color>", {{"h", {1, 128 / 255.0f, 0, 1}}}},
        MarkupCase{"<color=#ff800080>h</color>", {{"h", {1, 128 / 255.0f, 0, 128 / 255.0f}}}},
        MarkupCase{"<color=red>a<color=blue>b</color>c</color>", {{"a", kRed}, {"b", kBlue}, {"c", kRed}}},
        MarkupCase{"<color=red>a</color><color=red>b</color>", {{"ab", kRed}}},
        MarkupCase{"<color=red></color>x", {{"x", kBase}}},
        // Tags without a partner, and tags that are not colour tags, are shown as written.
        MarkupCase{"<color=red>abc", {{"<color=red>abc", kBase}}},
        MarkupCase{"abc</color>", {{"abc</color>", kBase}}},
        MarkupCase{"<color=red>a</color>b</color>", {{"a", kRed}, {"b</color>", kBase}}},
        MarkupCase{"<color=red>a<color=blue>b</color>", {{"<color=red>a", kBase}, {"b", kBlue}}},
        MarkupCase{"<color=purple>x</color>", {{"<color=purple>x</color>", kBase}}},
        MarkupCase{"<color=#12345>x</color>", {{"<color=#12345>x</color>", kBase}}},
        MarkupCase{"<color=#GG0000>x</color>", {{"<color=#GG0000>x</color>", kBase}}},
        MarkupCase{"<color=>x</color>", {{"<color=>x</color>", kBase}}},
        MarkupCase{"<b>bold</b>", {{"<b>bold</b>", kBase}}},
        MarkupCase{"1 < 2 <color=red>and</color> 3 > 2",
                   {{"1 < 2 ", kBase}, {"and", kRed}, {" 3 > 2", kBase}}},
        MarkupCase{"<color=red", {{"<color=red", kBase}}}));

// A plain TEST can share the name ColorMarkup because the parameterized suite is registered as
// Cases/ColorMarkup.
TEST(ColorMarkup, StripKeepsWhatThePlayerSees) {
    EXPECT_EQ(StripColorMarkup(" <color=red>Failed to connect to the server. Retry</color>"),
              " Failed to connect to the server. Retry");
    // The first closing tag pairs with the red one and both vanish; the second has no partner and
    // stays, as in the split.
    EXPECT_EQ(StripColorMarkup("<color=red>a</color>b</color>"), "ab</color>");
    EXPECT_EQ(StripColorMarkup("TimeOut, Retry!"), "TimeOut, Retry!");
}

}  // namespace
}  // namespace velmora

// A text widget, and the colour mark-up ("<color=red>…</color>") split into runs for the renderer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "graphic.h"

namespace velmora {

enum class TextAlignment {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight,
};

// `text` is kept exactly as the game writes it, mark-up included; `color` is the colour of the
// parts outside any colour tag.
class Text final : public Graphic {
  public:
    std::string text;
    int fontSize = 14;  // pixels of the 1280x720 reference canvas
    TextAlignment alignment = TextAlignment::UpperLeft;
};

// A stretch of text drawn in one colour.
struct ColorRun {
    std::string text;
    Color color;
    bool operator==(const ColorRun&) const = default;
};

// Splits `markup` into runs: text inside "<color=NAME>" … "</color>" takes that colour (tags nest),
// the rest takes `baseColor`. NAME is red, green, blue, yellow, orange, white or black (their CSS
// colours, any letter case, optionally quoted, blanks around it allowed) or "#RRGGBB" / "#RRGGBBAA".
// A tag that is malformed, names an unknown colour or has no partner is shown as plain text.
// Adjacent runs of one colour are merged; empty runs are left out.
std::vector<ColorRun> SplitColorMarkup(std::string_view markup, Color baseColor);

// The characters a player sees: `markup` without its matched colour tags.
std::string StripColorMarkup(std::string_view markup);

}  // namespace velmora

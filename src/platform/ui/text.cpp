// The colour mark-up of texts: tags found, paired, and the text between them coloured.
#include "text.h"

#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace velmora {
namespace {

struct NamedColor {
    std::string_view name;
    Color color;
};

// The CSS values of the names, so that a colour reads the same here as in any mark-up tool.
constexpr std::array<NamedColor, 7> kNamedColors{{
    {"red", {1, 0, 0, 1}},
    {"green", {0, 128 / 255.0f, 0, 1}},
    {"blue", {0, 0, 1, 1}},
    {"yellow", {1, 1, 0, 1}},
    {"orange", {1, 165 / 255.0f, 0, 1}},
    {"white", {1, 1, 1, 1}},
    {"black", {0, 0, 0, 1}},
}};

char Lower(char c) {
    // The cast matters where char is signed: bytes of non-ASCII characters would be negative,
    // which std::tolower does not accept.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<Color> ParseHexColor(std::string_view hex) {
    // Six digits leave the alpha channel at its preset 1; eight overwrite it. The even length also
    // keeps hex[i + 1] in bounds.
    if (hex.size() != 6 && hex.size() != 8) return std::nullopt;
    float channels[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // Two digits make one channel: "80" is 8 * 16 + 0 = 128, stored as 128 / 255, about 0.502.
        channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    return Color{channels[0], channels[1], channels[2], channels[3]};
}

std::optional<Color> ParseColorValue(std::string_view value) {
    value = TrimBlanks(value);
    // The size check keeps a lone quote from serving as both its own opening and closing mark.
    // Blanks are trimmed again inside the quotes.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = TrimBlanks(value.substr(1, value.size() - 2));
    if (!value.empty() && value.front() == '#') return ParseHexColor(value.substr(1));
    for (const auto& named : kNamedColors)
        if (EqualsIgnoreCase(value, named.name)) return named.color;
    return std::nullopt;
}

// A piece of the mark-up. `source` is a view into the caller's string, so tokens must not outlive
// it; tags keep theirs too, because one that finds no partner is shown as written.
struct Token {
    enum class Kind { Text, Open, Close } kind = Kind::Text;
    std::string_view source;  // the characters as written
    Color color{};            // Open
    bool matched = false;     // Open and Close: paired with a partner
};

// Reads a tag at the start of `s` (which begins with '<'); nullopt when it is not a colour tag.
std::optional<Token> ReadTag(std::string_view s) {
    // Takes the nearest '>', so a stray '<' earlier in the text can swallow a real tag here. The
    // name check then fails, and Tokenize tries again from the next character.
    const size_t end = s.find('>');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view inner = s.substr(1, end - 1);
    Token tag;
    tag.source = s.substr(0, end + 1);
    if (!inner.empty() && inner.front() == '/') {
        if (!EqualsIgnoreCase(TrimBlanks(inner.substr(1)), "color")) return std::nullopt;
        tag.kind = Token::Kind::Close;
        return tag;
    }
    const size_t eq = inner.find('=');
    if (eq == std::string_view::npos || !EqualsIgnoreCase(TrimBlanks(inner.substr(0, eq)), "color"))
        return std::nullopt;
    const auto color = ParseColorValue(inner.substr(eq + 1));
    if (!color) return std::nullopt;
    tag.kind = Token::Kind::Open;
    tag.color = *color;
    return tag;
}

// Tags paired as brackets are: a closing tag closes the latest open one still unclosed.
std::vector<Token> Tokenize(std::string_view markup) {
    std::vector<Token> tokens;
    // Indices into `tokens` of the opening tags still unclosed, latest last. Indices stay valid
    // when push_back reallocates the vector, where pointers would not.
    std::vector<size_t> open;
    size_t textStart = 0;
    auto flushText = [&](size_t upTo) {
        if (upTo > textStart)
            tokens.push_back({Token::Kind::Text, markup.substr(textStart, upTo - textStart)});
    };
    for (size_t i = 0; i < markup.size();) {
        std::optional<Token> tag;
        if (markup[i] == '<') tag = ReadTag(markup.substr(i));
        if (!tag) {
            // Moves on by one character only, so in "<b <color=red>" the colour tag is still found
            // after the first '<' has been rejected.
            ++i;
            continue;
        }
        // The text before the tag has to be stored before `textStart` moves past it, and before
        // tokens.size() is taken below as the index of the tag itself.
        flushText(i);
        i += tag->source.size();
        textStart = i;
        if (tag->kind == Token::Kind::Open) {
            open.push_back(tokens.size());
        } else if (!open.empty()) {
            // Marks both partners. In "<color=red><color=blue>x</color>" the closing tag pairs
            // with blue, and red stays unmatched and is shown as text.
            tokens[open.back()].matched = true;
            tag->matched = true;
            open.pop_back();
        }
        tokens.push_back(*tag);
    }
    flushText(markup.size());
    return tokens;
}

}  // namespace

std::vector<ColorRun> SplitColorMarkup(std::string_view markup, Color baseColor) {
    std::vector<ColorRun> runs;
    // The stack of colours in force, the innermost last. The base colour at the bottom is never
    // popped, since a matched closing tag comes only after the opening tag that pushed its colour.
    std::vector<Color> colors{baseColor};
    auto append = [&](std::string_view text) {
        if (text.empty()) return;
        // Text on either side of an unmatched tag arrives as separate tokens of one colour:
        // "a</color>b" comes in three pieces and leaves as one run.
        if (!runs.empty() && runs.back().color == colors.back())
            runs.back().text += text;
        else
            runs.push_back({std::string(text), colors.back()});
    };
    for (const Token& t : Tokenize(markup)) {
        // An unmatched tag is appended in the colour that surrounds it and leaves the stack alone.
        if (t.kind == Token::Kind::Text || !t.matched)
            append(t.source);
        else if (t.kind == Token::Kind::Open)
            colors.push_back(t.color);
        else
            colors.pop_back();
    }
    return runs;
}

std::string StripColorMarkup(std::string_view markup) {
    std::string visible;
    // The base colour decides only how the text is divided into runs, not which characters they
    // hold, so any colour would give the same result.
    for (const ColorRun& run : SplitColorMarkup(markup, Color::White())) visible += run.text;
    return visible;
}

}  // namespace velmora

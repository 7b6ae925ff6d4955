// How the earnings client reads a server reply: comma-split entries, cleaning, integers and cash.
#include "earnings/reply_entries.h"

#include <algorithm>
#include <array>
#include <charconv>

#include <cmath>
#include <system_error>
#include "platform/core/std_compat.h"

namespace velmora::Apis {

namespace {

// Turns raw reply text into values: SplitReplyEntries cuts the reply, CleanEntry works through a
// caller's list of steps on a copy of one piece, and ParseIntEntry or ParseCashEntry converts the
// result. Both parsers go through NumberBody, so they agree on blanks and signs, but a bad integer
// becomes 0 while a bad cash figure becomes an empty optional. ReplyWord and ReplyForLog take a
// whole reply instead of an entry. Nothing is kept between calls; a returned string_view points
// into the caller's text and must not outlive it.
bool IsAsciiSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The multi-byte UTF-8 spaces that count as white space beside the ASCII ones.
constexpr std::array<std::string_view, 19> kUnicodeSpaces = {
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81",
    "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86",
    "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8",
    "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80",
};

// Length of the white-space character at the front (or back) of `text`, 0 when there is none.
std::size_t SpaceAtFront(std::string_view text) {
    if (text.empty()) return 0;
    if (IsAsciiSpace(text.front())) return 1;
    for (auto space : kUnicodeSpaces)
        if (text.starts_with(space)) return space.size();
    return 0;
}

// Whole sequences are compared, not single bytes: a text ending in the bytes C3 A0 (an accented
// letter) keeps its last byte, although A0 also ends the no-break space C2 A0.
std::size_t SpaceAtBack(std::string_view text) {
    if (text.empty()) return 0;
    if (IsAsciiSpace(text.back())) return 1;
    for (auto space : kUnicodeSpaces)
        if (text.ends_with(space)) return space.size();
    return 0;
}

void RemoveAll(std::string& text, char unwanted) {
    std::erase(text, unwanted);
}

// `text` without blanks around it and without a leading '+'; empty when a second sign follows
// the '+', which from_chars would otherwise accept as "-".
std::optional<std::string_view> NumberBody(std::string_view text) {
    text = TrimWhiteSpace(text);
    if (text.starts_with('+')) {
        // Blanks are not trimmed again after the sign, so "+ 5" leaves " 5", which from_chars
        // refuses.
        text.remove_prefix(1);
        if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
    }
    if (text.empty()) return std::nullopt;
    return text;
}

// The power of ten of the leading non-zero digit of a well-formed unsigned decimal ("0.05" gives
// -2, "3e4" gives 4), saturated far beyond any float's range; tells underflow from overflow.
long long DecimalExponent(std::string_view number) {
    constexpr long long kFar = 1'000'000'000;
    std::size_t e = number.find_first_of("eE");
    std::string_view mantissa = number.substr(0, e);
    std::size_t point = mantissa.find('.');
    std::string_view whole = mantissa.substr(0, point);
    std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : mantissa.substr(point + 1);

    long long leading = 0;
    if (std::size_t first = whole.find_first_not_of('0'); first != std::string_view::npos) {
        // Leading zeros do not count: "00120" has its first non-zero digit at index 2, so 5 - 2 -
        // 1 gives 2, the power of the hundreds.
        leading = std::min<long long>(kFar, static_cast<long long>(whole.size() - first) - 1);
    } else if (std::size_t firstInFraction = fraction.find_first_not_of('0');
               firstInFraction != std::string_view::npos) {
        // For "0.0012" the first non-zero digit has index 2 in the fraction, which gives -3.
        leading = -static_cast<long long>(firstInFraction) - 1;
    } else {
        return -kFar;  // zero never leaves the range
    }

    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view tail = number.substr(e + 1);
        bool negative = tail.starts_with('-');
        if (negative || tail.starts_with('+')) tail.remove_prefix(1);
        // Capping after every digit keeps the next multiplication far inside long long, however
        // many exponent digits the text has.
        for (char c : tail) exponent = std::min(kFar, exponent * 10 + (c - '0'));
        if (negative) exponent = -exponent;
    }
    return std::clamp(leading + exponent, -kFar, kFar);
}

}  // namespace

// Each pass removes one whole space character. The helpers return 0 for an empty view, so a text
// of blanks ends as an empty view and both loops stop.
std::string_view TrimWhiteSpace(std::string_view text) {
    while (std::size_t n = SpaceAtFront(text)) text.remove_prefix(n);
    while (std::size_t n = SpaceAtBack(text)) text.remove_suffix(n);
    return text;
}

std::vector<std::string> SplitReplyEntries(std::string_view reply) {
    std::vector<std::string> entries;
    while (true) {
        std::size_t comma = reply.find(',');
        std::string_view piece = reply.substr(0, comma);
        // A dropped piece shifts the later ones: "[1,,7]" gives "[1" and "7]", with "7]" at index
        // 1, so callers' indexes count non-empty pieces only.
        if (!piece.empty()) entries.emplace_back(piece);
        // This must come before the prefix is removed: npos + 1 wraps to 0, so the text would
        // never shrink and the loop would not end.
        if (comma == std::string_view::npos) break;
        reply.remove_prefix(comma + 1);
    }
    return entries;
}

std::string CleanEntry(std::string_view entry, std::span<const CleanStep> steps) {
    std::string text(entry);
    for (CleanStep step : steps) {
        switch (step) {
            case CleanStep::RemoveQuotes:
                RemoveAll(text, '"');
                break;
            case CleanStep::RemoveOpenBracket:
                RemoveAll(text, '[');
                break;
            case CleanStep::RemoveCloseBracket:
                RemoveAll(text, ']');
                break;
            case CleanStep::Trim:
                // The trimmed view points into `text` itself, so its bytes are copied to a
                // separate string before `text` is replaced.
                text = std::string(TrimWhiteSpace(text));
                break;
        }
    }
    return text;
}

// Lets callers write the steps in braces. The span refers to the list's own array, which lives
// long enough for this call but must not be stored.
std::string CleanEntry(std::string_view entry, std::initializer_list<CleanStep> steps) {
    return CleanEntry(entry, std::span<const CleanStep>(steps.begin(), steps.size()));
}

std::optional<std::string> CleanedEntry(const std::vector<std::string>& entries, std::size_t index,
                                        std::initializer_list<CleanStep> steps) {
    if (index >= entries.size()) return std::nullopt;
    return CleanEntry(entries[index], steps);
}

int ParseIntEntry(std::string_view text) {
    auto body = NumberBody(text);
    if (!body) return 0;
    int value = 0;
    auto [end, error] = std::from_chars(body->data(), body->data() + body->size(), value);
    // Trailing characters make the entry invalid instead of being ignored: "12abc" and "12.5" give
    // 0, not 12. So does 2147483648, one above the largest int, and a caller cannot tell these
    // from a real 0.
    if (error != std::errc{} || end != body->data() + body->size()) return 0;
    return value;
}

std::optional<float> ParseCashEntry(std::string_view text) {
    auto body = NumberBody(text);
    if (!body) return std::nullopt;
    const char* first = body->data();
    const char* last = first + body->size();
    // from_chars also takes "inf", "nan" and their spellings; a figure must start like a number.
    std::string_view digits = body->starts_with('-') ? body->substr(1) : *body;
    if (digits.empty() || !(digits.front() == '.' || (digits.front() >= '0' && digits.front() <= '9')))
        return std::nullopt;

    float value = 0;
    auto [end, error] = compat::from_chars(first, last, value);
    if (end != last) return std::nullopt;
    if (error == std::errc::result_out_of_range) {
        // Too small for a float reads as zero; too large is not a cash figure.
        if (DecimalExponent(digits) >= 0) return std::nullopt;
        return body->starts_with('-') ? -0.0f : 0.0f;
    }
    if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Blanks are trimmed again after each quote, so blanks inside the quotes go too: a quoted " 1 "
// followed by a line break gives 1. Quotes in the middle of the text stay.
std::string ReplyWord(std::string_view reply) {
    std::string_view word = TrimWhiteSpace(reply);
    while (!word.empty() && word.front() == '"') word = TrimWhiteSpace(word.substr(1));
    while (!word.empty() && word.back() == '"') word = TrimWhiteSpace(word.substr(0, word.size() - 1));
    return std::string(word);
}

std::string ReplyForLog(std::string_view reply) {
    constexpr std::size_t kMaxBytes = 200;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string safe;
    // The limit counts bytes of the reply, not of the output; an escaped byte takes four
    // characters, so the result can reach 803 with the dots.
    for (std::size_t i = 0; i < reply.size() && i < kMaxBytes; ++i) {
        // Plain char may be signed; without this conversion a byte above 0x7f could turn negative
        // and index outside kHex.
        const auto byte = static_cast<unsigned char>(reply[i]);
        // The backslash is escaped as well, so a reply that literally contains \x0a cannot be
        // confused with an escaped line break.
        if (byte < 0x20 || byte > 0x7e || byte == '\\') {
            safe += "\\x";
            safe += kHex[byte >> 4];
            safe += kHex[byte & 0xf];
        } else {
            safe += static_cast<char>(byte);
        }
    }
    if (reply.size() > kMaxBytes) safe += "...";
    return safe;
}

}  // namespace velmora::Apis

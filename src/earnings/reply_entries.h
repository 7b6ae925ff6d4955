// How the earnings client reads a server reply: comma-split entries, cleaning, integers, cash.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::Apis {

// The replies are short JSON-looking texts ("[\"Successfully\",12]", "1", "\"invalidemail\"")
// that the client deliberately does not parse as JSON: every reader cuts them at commas instead,
// so the readers and the server agree on exactly this rule.

// One cleaning step; a reader lists its steps in the order they run, because the order matters
// ("trim, then remove quotes" keeps a blank that was inside the quotes).
enum class CleanStep {
    RemoveQuotes,        // every '"'
    RemoveOpenBracket,   // every '['
    RemoveCloseBracket,  // every ']'
    Trim,                // white space at both ends (TrimWhiteSpace)
};

// The reply cut at every comma, empty pieces dropped, in order. A piece holding only blanks is
// not empty and stays.
std::vector<std::string> SplitReplyEntries(std::string_view reply);

// `entry` with `steps` applied in order.
std::string CleanEntry(std::string_view entry, std::span<const CleanStep> steps);
std::string CleanEntry(std::string_view entry, std::initializer_list<CleanStep> steps);

// Entry `index` (from 0) cleaned by `steps`; empty when the reply has no such entry, which ends
// the reader's handling at that step.
std::optional<std::string> CleanedEntry(const std::vector<std::string>& entries, std::size_t index,
                                        std::initializer_list<CleanStep> steps);

// A cash entry read as a decimal float: optional blanks around, optional sign, digits with an
// optional fraction and exponent ("12", "-0.5", ".25", "1e-3"). Empty for anything else, for a
// value too large for a float and for infinities and NaN, so the reader stops as it would on a
// malformed figure instead of taking a wrong one.
std::optional<float> ParseCashEntry(std::string_view text);

// The integer rule of every reader: a decimal integer with optional sign and blanks around it;
// 0 for anything else, including an empty text and a value outside the 32-bit range.
int ParseIntEntry(std::string_view text);

// `text` without white space at both ends: ASCII blanks, tabs and line breaks, and the Unicode
// spaces a phone keyboard may insert (no-break space, ideographic space, ...) in UTF-8.
std::string_view TrimWhiteSpace(std::string_view text);

// A one-word reply ("1", " 1", "1\n", "\"1\"", "\"codesent\"") without blanks and double quotes
// at both ends.
std::string ReplyWord(std::string_view reply);

// `reply` fit for one log line: control bytes, bytes above 0x7e and backslashes written as \xNN,
// cut after 200 bytes, so that a server cannot forge log lines or flood the log.
std::string ReplyForLog(std::string_view reply);

}  // namespace velmora::Apis

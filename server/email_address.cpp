// The e-mail address check, written out by hand so that it runs in linear time on any input.
#include "server/email_address.h"

#include <algorithm>

namespace velmora::server {

namespace {

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsLocalChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '_' || c == '-' || c == '.';
}
bool IsLabelChar(char c) {
    return IsLetter(c) || IsDigit(c) || c == '-';
}

// What follows the last dot: two to four letters or one to three digits.
bool IsEnding(std::string_view text) {
    const bool letters =
        text.size() >= 2 && text.size() <= 4 && std::all_of(text.begin(), text.end(), IsLetter);
    const bool digits = !text.empty() && text.size() <= 3 && std::all_of(text.begin(), text.end(), IsDigit);
    return letters || digits;
}

// "[" and three groups of one to three digits, each ended by a dot, then the ending.
bool IsBracketHost(std::string_view host) {
    host.remove_prefix(1);
    for (int group = 0; group < 3; ++group) {
        std::size_t digits = 0;
        while (digits < host.size() && IsDigit(host[digits])) ++digits;
        if (digits < 1 || digits > 3 || digits == host.size() || host[digits] != '.') return false;
        host.remove_prefix(digits + 1);
    }
    return IsEnding(host);
}

// One or more labels of letters, digits and "-", each ended by a dot, then the ending. Labels and
// ending hold no dot, so the last dot is where the ending starts.
bool IsLabelHost(std::string_view host) {
    const std::size_t lastDot = host.rfind('.');
    if (lastDot == std::string_view::npos || !IsEnding(host.substr(lastDot + 1))) return false;
    std::string_view labels = host.substr(0, lastDot);
    while (true) {
        const std::size_t dot = labels.find('.');
        const std::string_view label = labels.substr(0, dot);
        if (label.empty() || !std::all_of(label.begin(), label.end(), IsLabelChar)) return false;
        if (dot == std::string_view::npos) return true;
        labels.remove_prefix(dot + 1);
    }
}

}  // namespace

bool IsValidEmailAddress(std::string_view address) {
    if (address.size() > kMaxEmailBytes) return false;
    // No class of the pattern after the "@" holds an "@", so the first one splits the address.
    const std::size_t at = address.find('@');
    if (at == std::string_view::npos || at == 0) return false;
    const std::string_view local = address.substr(0, at);
    if (!std::all_of(local.begin(), local.end(), IsLocalChar)) return false;
    std::string_view host = address.substr(at + 1);
    // The closing "]" is optional after either form of host, and nothing else may hold one.
    if (!host.empty() && host.back() == ']') host.remove_suffix(1);
    if (host.empty()) return false;
    return host.front() == '[' ? IsBracketHost(host) : IsLabelHost(host);
}

std::string EmailKey(std::string_view address) {
    std::string key(address);
    for (char& c : key) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace velmora::server

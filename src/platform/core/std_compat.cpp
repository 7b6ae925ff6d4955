// Floating-point text by hand, for standard libraries without it: shortest round trip through
// printf's %e and strtod, in the "C" locale the game never changes.
#include "platform/core/std_compat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace velmora::compat {
namespace {

template <class T>
T ReadBack(const char* text) {
    if constexpr (std::same_as<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
    if (static_cast<size_t>(last - first) < text.size()) return {last, std::errc::value_too_large};
    std::copy(text.begin(), text.end(), first);
    return {first + text.size(), std::errc()};
}

template <class T>
std::to_chars_result ShortestText(char* first, char* last, T value) {
    std::string sign = std::signbit(value) ? "-" : "";
    if (std::isnan(value)) return Put(first, last, sign + "nan");
    if (std::isinf(value)) return Put(first, last, sign + "inf");
    if (value == 0) return Put(first, last, sign + "0");

    // The fewest significant digits that read back as the same value.
    char buffer[64];
    const T magnitude = std::fabs(value);
    for (int digits = 1; digits <= std::numeric_limits<T>::max_digits10; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, static_cast<double>(magnitude));
        if (ReadBack<T>(buffer) == magnitude) break;
    }
    const char* e = std::strchr(buffer, 'e');
    std::string mantissa;
    for (const char* c = buffer; c < e; ++c)
        if (*c != '.') mantissa += *c;
    const int exponent = std::atoi(e + 1);

    std::string scientific = mantissa.substr(0, 1);
    if (mantissa.size() > 1) scientific += "." + mantissa.substr(1);
    char exponentText[16];
    std::snprintf(exponentText, sizeof exponentText, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    scientific += exponentText;

    std::string fixed;
    const int count = static_cast<int>(mantissa.size());
    if (exponent < 0) {
        fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + mantissa;
    } else if (count <= exponent + 1) {
        // An integer: of the texts of this length the standard takes the one nearest the value,
        // which is its exact digits rather than the shortest digits padded with zeros.
        char whole[400];
        std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
        fixed = whole;
    } else {
        const auto point = static_cast<size_t>(exponent) + 1;
        fixed = mantissa.substr(0, point) + "." + mantissa.substr(point);
    }
    return Put(first, last, sign + (fixed.size() <= scientific.size() ? fixed : scientific));
}

bool StartsWithNoCase(const char* first, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - first) < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(first[i])) != word[i]) return false;
    return true;
}

template <class T>
std::from_chars_result ReadNumber(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p < last && *p == '-') ++p;
    const bool startsLikeNumber = p < last && ((*p >= '0' && *p <= '9') || *p == '.');
    if (!startsLikeNumber && !StartsWithNoCase(p, last, "inf") && !StartsWithNoCase(p, last, "nan"))
        return {first, std::errc::invalid_argument};
    // strtod would read "0x1p3" as hexadecimal; from_chars reads the "0" and stops.
    if (last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        value = *first == '-' ? T(-0.0) : T(0);
        return {p + 1, std::errc()};
    }
    const std::string text(first, last);  // strtod needs a terminated string
    char* end = nullptr;
    errno = 0;
    const T read = std::same_as<T, float> ? static_cast<T>(std::strtof(text.c_str(), &end))
                                          : static_cast<T>(std::strtod(text.c_str(), &end));
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - text.c_str());
    if (errno == ERANGE) return {stop, std::errc::result_out_of_range};
    value = read;
    return {stop, std::errc()};
}

}  // namespace

std::to_chars_result FallbackToChars(char* first, char* last, double value) {
    return ShortestText(first, last, value);
}
std::to_chars_result FallbackToChars(char* first, char* last, float value) {
    return ShortestText(first, last, value);
}
std::from_chars_result FallbackFromChars(const char* first, const char* last, double& value) {
    return ReadNumber(first, last, value);
}
std::from_chars_result FallbackFromChars(const char* first, const char* last, float& value) {
    return ReadNumber(first, last, value);
}

}  // namespace velmora::compat

// The few standard library pieces that older standard libraries lack (libc++ 13, the browser
// build's): coroutine names and floating-point text. Everything else uses the standard directly.
#pragma once

#include <charconv>
#include <concepts>
#include <system_error>

#if __has_include(<coroutine>)
#include <coroutine>
namespace velmora::compat {
using std::coroutine_handle;
using std::noop_coroutine;
using std::suspend_always;
using std::suspend_never;
}  // namespace velmora::compat
#else
#include <experimental/coroutine>
namespace velmora::compat {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace velmora::compat
#endif

namespace velmora::compat {

// Written by hand for libraries without floating-point <charconv>; compiled everywhere so that
// the desktop tests hold them to the standard's results. Same contract as std::to_chars (the
// shortest text that reads back as the same value, fixed or scientific, whichever is shorter)
// and std::from_chars (general format; no blanks, '+' or hexadecimal prefix; the value is left
// alone on an error).
std::to_chars_result FallbackToChars(char* first, char* last, double value);
std::to_chars_result FallbackToChars(char* first, char* last, float value);
std::from_chars_result FallbackFromChars(const char* first, const char* last, double& value);
std::from_chars_result FallbackFromChars(const char* first, const char* last, float& value);

#if defined(__cpp_lib_to_chars)
inline constexpr bool kStandardFloatChars = true;
#else
inline constexpr bool kStandardFloatChars = false;
#endif

template <class T>
std::to_chars_result to_chars(char* first, char* last, T value) {
    if constexpr (std::floating_point<T> && !kStandardFloatChars)
        return FallbackToChars(first, last, value);
    else
        return std::to_chars(first, last, value);
}

template <class T>
std::from_chars_result from_chars(const char* first, const char* last, T& value) {
    if constexpr (std::floating_point<T> && !kStandardFloatChars)
        return FallbackFromChars(first, last, value);
    else
        return std::from_chars(first, last, value);
}

}  // namespace velmora::compat

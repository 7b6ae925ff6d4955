// The e-mail address check: the same pattern the game applies before it sends an address, so the
// server accepts exactly the addresses the game lets through and nothing that could upset a reply.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmora::server {

// The longest address accepted, in bytes.
inline constexpr std::size_t kMaxEmailBytes = 254;

// True when `address` is at most kMaxEmailBytes long and matches, as a whole and case-sensitively,
//   ^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+))
//    ([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$
// Such an address holds no blank, comma, quote, backslash or non-ASCII byte.
bool IsValidEmailAddress(std::string_view address);

// The form under which two addresses name the same account: ASCII letters in lower case.
std::string EmailKey(std::string_view address);

}  // namespace velmora::server

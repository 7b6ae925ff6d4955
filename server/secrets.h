// The secrets of the earnings protocol: device tokens and mailed codes. Both are drawn from the
// system's cryptographic generator and kept on the server only as SHA-256 digests, so a copy of the
// database lets nobody act for a player.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmora::server {

// 256 random bits as 64 lowercase hex digits.
std::string NewDeviceToken();
// Six decimal digits, each of the million codes equally likely.
std::string NewConfirmationCode();
// The lowercase hex SHA-256 digest of `text`.
std::string Sha256Hex(std::string_view text);
// What is stored for a mailed code: bound to its account, so that one digest says nothing about
// the same code sent to another account.
std::string CodeDigest(std::int32_t accountId, std::string_view code);

// The token of an "Authorization: Bearer <token>" header value; nothing for any other form.
std::optional<std::string_view> BearerToken(std::string_view authorization);

}  // namespace velmora::server

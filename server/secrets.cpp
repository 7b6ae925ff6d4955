// Device tokens and codes on OpenSSL's generator and digest.
#include "server/secrets.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace velmora::server {

namespace {

// Makes device tokens and confirmation codes from random bytes, digests texts with SHA-256, and
// takes the token out of an authorization header. Both generators draw on RandomBytes, and Hex
// turns raw bytes into lower-case text for tokens and digests alike. The functions keep no state
// of their own, and a failure reported by OpenSSL surfaces as std::runtime_error.
std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xf];
    }
    return text;
}

void RandomBytes(unsigned char* bytes, std::size_t size) {
    if (RAND_bytes(bytes, static_cast<int>(size)) != 1) throw std::runtime_error("no random bytes");
}

bool IsTokenCharacter(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '+' || c == '/' || c == '=';
}

}  // namespace

// 32 bytes become 64 hex digits, which BearerToken accepts: they fit its character set and its
// limit of 512.
std::string NewDeviceToken() {
    std::array<unsigned char, 32> bytes{};
    RandomBytes(bytes.data(), bytes.size());
    return Hex(bytes.data(), bytes.size());
}

std::string NewConfirmationCode() {
    // Rejection keeps the million codes equally likely: 2^32 is not a multiple of 10^6.
    constexpr std::uint32_t kCodes = 1'000'000;
    // UINT32_MAX % 1000000 is 967295, so values below 4294000000 are kept, exactly 4294 for each
    // code; the rest are drawn again.
    constexpr std::uint32_t kUsable = UINT32_MAX - UINT32_MAX % kCodes;
    std::uint32_t value = 0;
    do {
        unsigned char bytes[4];
        RandomBytes(bytes, sizeof bytes);
        value = std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 |
                bytes[3];
    } while (value >= kUsable);
    std::string code = std::to_string(value % kCodes);
    // Zeros pad the code to six digits: a value of 5000042 leaves 42, which becomes 000042.
    return std::string(6 - code.size(), '0') + code;
}

std::string Sha256Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("SHA-256 failed");
    }
    return Hex(digest, size);
}

// Account 7 with code 000042 hashes the text 7:000042, so the same code gives a different digest
// for another account.
std::string CodeDigest(std::int32_t accountId, std::string_view code) {
    return Sha256Hex(std::to_string(accountId) + ":" + std::string(code));
}

// The result is a view into `authorization`, valid only as long as the text behind it lives.
std::optional<std::string_view> BearerToken(std::string_view authorization) {
    constexpr std::string_view kScheme = "Bearer ";
    if (authorization.size() <= kScheme.size()) return std::nullopt;
    // The scheme's name is case-insensitive.
    for (std::size_t i = 0; i < kScheme.size(); ++i) {
        const char a = authorization[i];
        const char b = kScheme[i];
        if ((a | 0x20) != (b | 0x20) && a != b) return std::nullopt;
    }
    std::string_view token = authorization.substr(kScheme.size());
    while (!token.empty() && token.front() == ' ') token.remove_prefix(1);
    while (!token.empty() && token.back() == ' ') token.remove_suffix(1);
    if (token.empty() || token.size() > 512) return std::nullopt;
    for (const char c : token) {
        if (!IsTokenCharacter(c)) return std::nullopt;
    }
    return token;
}

}  // namespace velmora::server

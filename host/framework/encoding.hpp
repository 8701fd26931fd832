#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Unpadded base64url (RFC 4648 section 5).
std::string base64url(const unsigned char* data, std::size_t size);

// Keeps ASCII letters, digits and "-._~"; every other byte becomes %XX.
std::string url_encode(std::string_view text);

// A URL as libcurl must get it: every byte outside the characters a URL may
// hold (letters, digits, "-._~", ":/?[]@!$&'()*+,;=") becomes %XX, so a
// space or a UTF-8 byte goes out encoded; a "%XX" already there is kept.
std::string encode_url(std::string_view url);

// "%XX" sequences decoded; nullopt for a malformed escape or one that
// decodes to a NUL byte.
std::optional<std::string> percent_decode(std::string_view text);

// A fresh version-4 UUID from the system's random source as 32 lower-case
// hexadecimal digits. Throws std::runtime_error when the source fails.
std::string uuid_v4_hex();

}  // namespace velmo

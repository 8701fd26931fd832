// Small helpers shared by every module: times, ids, encodings, digests.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

// "2025-06-01T09:05:00.000Z": one fixed width, so texts order like the times.
std::string iso_time(TimePoint t);
std::string now_iso();
// Accepts "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)".
std::optional<TimePoint> parse_iso(std::string_view text);

std::string random_bytes(std::size_t n);
std::string random_token(std::size_t bytes);  // base64url, no padding
std::string to_hex(std::string_view bytes);
std::optional<std::string> from_hex(std::string_view hex);

std::string base64(std::string_view bytes);
std::optional<std::string> unbase64(std::string_view text);
std::string base64url(std::string_view bytes);

std::string sha256(std::string_view data);  // raw 32 bytes
std::string hmac_sha256(std::string_view key, std::string_view data);
std::string md5_hex(std::string_view data);
// Constant-time comparison for secrets.
bool same_secret(std::string_view a, std::string_view b);

std::string percent_decode(std::string_view text, bool plus_is_space);
std::string percent_encode(std::string_view text);  // RFC 3986 unreserved kept
std::string html_escape(std::string_view text);
std::string to_lower(std::string_view text);
bool contains_ci(std::string_view haystack, std::string_view needle);

// Ids of letters, digits and "-" only.
bool is_safe_id(std::string_view id);

std::optional<std::string> read_file(const std::string& path);

}  // namespace devserver

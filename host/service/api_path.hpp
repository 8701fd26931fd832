#pragma once

#include <string_view>

namespace velmo {

// What a call to the service answers when the service cannot be reached,
// and when the path is not one of the service's.
inline constexpr char UNREACHABLE_MESSAGE[] = "Could not reach Torvane. Check your connection.";
inline constexpr char NOT_AN_API_PATH[] = "Not a Torvane API path.";
// What a call answers when the service's answer did not arrive whole, or
// was longer than an answer is kept.
inline constexpr char ANSWER_CUT_OFF[] = "Torvane's answer was cut off. Check your connection.";
inline constexpr char ANSWER_TOO_LARGE[] = "Torvane's answer was too large to read.";

// A path the host may append to the API base: starts with "/" but not "//",
// and holds no "://", no backslash and no "..", neither as written nor once
// the path is percent-decoded (however often) with its look-alike dots.
bool is_api_path(std::string_view path);

}  // namespace velmo

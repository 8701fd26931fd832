#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scheme.hpp"

namespace velmo {

// How many whole-file media requests may hold a body in memory at once.
inline constexpr std::size_t WHOLE_FILE_REQUESTS_AT_ONCE = 4;

class App;

// An open-ended range from S is served, and forwarded, up to S + OPEN_RANGE_SPAN - 1.
inline constexpr std::uint64_t OPEN_RANGE_SPAN = 4'194'304;

// A usable "range" request header: start, and an inclusive end never below it.
struct ByteRange {
  std::uint64_t start = 0;
  std::optional<std::uint64_t> end;  // nullopt: open-ended

  // The last byte wanted: the end, or start + OPEN_RANGE_SPAN - 1 when open.
  std::uint64_t last_wanted() const;
  bool operator==(const ByteRange&) const = default;
};

// 1 to 64 bytes, each an ASCII letter, digit or "-".
bool is_safe_id(std::string_view id);

// "/workspaces/<id>/chat/messages/<id>/file", nothing more or less.
bool is_media_route(std::string_view media_path);

// The path of a request without its query.
std::string media_path_of(const SchemeRequest& request);

// Decimal digits with an optional single leading "+", fitting 64 bits.
std::optional<std::uint64_t> parse_range_number(std::string_view text);

// The request's "range" header as a ByteRange; nullopt when absent or unusable.
std::optional<ByteRange> parse_byte_range(const std::string* header);

// What "range" the pass-through sends for the request's own header, if any.
std::optional<std::string> forwarded_range(const std::string* header);

// The answer for a file found on disk.
SchemeResponse disk_hit_response(const std::string& bytes, const std::string& content_type,
                                 const std::optional<ByteRange>& range);

// The whole decision for one request of the scheme; never fails. Every
// answer is inert (see inert_media_answer), whichever path it came from.
SchemeResponse serve_media(App& app, const SchemeRequest& request);

// Fetches the file from the service with the token and passes its answer on;
// a 200 answer is stored on disk, with the service's type, before it is returned.
SchemeResponse serve_upstream(App& app, const std::string& media_path,
                              const std::map<std::string, std::string>& request_headers);

// The handler of the "bvfile" scheme: one task per request on the runtime.
void media_scheme_handler(App& app, SchemeRequest request, SchemeResponder respond);

}  // namespace velmo

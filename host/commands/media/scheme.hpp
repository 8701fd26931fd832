#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "commands/media/disk_cache.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"
#include "framework/text.hpp"

namespace velmo {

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

// Which bytes of a cached file of `total` bytes a request answers: (first, count).
std::pair<std::uint64_t, std::uint64_t> disk_hit_span(const std::optional<ByteRange>& range,
                                                      std::uint64_t total);

// The status and headers of the answer for a file of `total` bytes found on
// disk with this content type; its body is the span `disk_hit_span` names.
SchemeResponse disk_hit_head(std::string content_type, std::uint64_t total,
                             const std::optional<ByteRange>& range);

// The whole decision for one request of the scheme; never fails. Every
// answer is inert (see inert_media_answer), whichever path it came from.
// Requests are served MEDIA_SERVED_MAX at a time (see admission.hpp), the
// rest waiting in line with nothing in hand; a full line is answered 503.
// Bodies are streamed, never held whole: what serving holds stays within
// the media budget (see serving_memory.hpp) whatever the file's size. The
// only time limit is the exchange's with the service, as time without
// progress and its lowest rate; waiting for a turn is no part of it.
Task<SchemeResponse> serve_media(App& app, SchemeRequest request);

// Fetches the file from the service with the token and passes its answer on;
// a whole 200 body of at most CACHE_FILE_MAX bytes is stored on disk, with
// the service's type, before it is answered (from the stored file), and
// every other body streams through. One request without a range at a time
// fetches a file, and one that waited its turn finds the file on disk; a
// range never waits for a turn, and stores a whole answer only when it finds
// no one else fetching the file.
Task<SchemeResponse> serve_upstream(App& app, std::string media_path,
                                    std::map<std::string, std::string> request_headers,
                                    std::shared_ptr<RequestLife> life = nullptr);

// The handler of the "bvfile" scheme: one task per request on the runtime.
void media_scheme_handler(App& app, SchemeRequest request, SchemeResponder respond);

}  // namespace velmo

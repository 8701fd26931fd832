#include "commands/media/scheme.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "commands/media/account_media.hpp"
#include "commands/media/admission.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/file_turns.hpp"
#include "commands/media/inert.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/prefetch.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/runtime.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"
#include "service/api_path.hpp"

namespace velmo {
namespace {

constexpr char DISK_CACHE_CONTROL[] = "private, max-age=31536000, immutable";
constexpr char UPSTREAM_CACHE_CONTROL[] = "private, max-age=3600";

SchemeResponse bare(int status) {
  return SchemeResponse{status, {}, {}};
}

// The header value after the usability checks shared by both range rules:
// visible ASCII or tabs only, trimmed, beginning with "bytes=".
std::optional<std::string_view> range_spec(const std::string* header) {
  if (!header || !is_visible_ascii(*header)) return std::nullopt;
  std::string_view value = trim_blanks(*header);
  if (value.substr(0, 6) != "bytes=") return std::nullopt;
  return value;
}

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b
             ? std::numeric_limits<std::uint64_t>::max()
             : a + b;
}

// A header value the web view accepts as it is: no control bytes but tab.
bool is_passable_header_value(std::string_view value) {
  for (unsigned char c : value)
    if ((c < 32 && c != '\t') || c == 127) return false;
  return true;
}

}  // namespace

std::uint64_t ByteRange::last_wanted() const {
  return end ? *end : saturating_add(start, OPEN_RANGE_SPAN - 1);
}

bool is_media_route(std::string_view path) {
  std::array<std::string_view, 7> parts;
  size_t count = 0;
  size_t from = 0;
  while (true) {
    size_t slash = path.find('/', from);
    if (count == parts.size()) return false;
    parts[count++] = path.substr(from, slash == std::string_view::npos ? slash : slash - from);
    if (slash == std::string_view::npos) break;
    from = slash + 1;
  }
  return count == 7 && parts[0].empty() && parts[1] == "workspaces" && is_safe_id(parts[2]) &&
         parts[3] == "chat" && parts[4] == "messages" && is_safe_id(parts[5]) && parts[6] == "file";
}

std::string media_path_of(const SchemeRequest& request) {
  return request.path.substr(0, request.path.find('?'));
}

std::optional<std::uint64_t> parse_range_number(std::string_view text) {
  return parse_decimal(text);
}

std::optional<ByteRange> parse_byte_range(const std::string* header) {
  auto value = range_spec(header);
  if (!value) return std::nullopt;
  std::string_view rest = value->substr(6);
  size_t dash = rest.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto start = parse_range_number(rest.substr(0, dash));
  if (!start) return std::nullopt;
  std::string_view end_text = rest.substr(dash + 1);
  if (end_text.empty()) return ByteRange{*start, std::nullopt};
  auto end = parse_range_number(end_text);
  if (!end || *end < *start) return std::nullopt;
  return ByteRange{*start, *end};
}

std::optional<std::string> forwarded_range(const std::string* header) {
  auto value = range_spec(header);
  if (!value || value->find('-') == std::string_view::npos) return std::nullopt;
  std::string_view rest = value->substr(6);
  size_t dash = rest.find('-');
  std::string_view start_text = rest.substr(0, dash), end_text = rest.substr(dash + 1);
  if (start_text.empty() || !end_text.empty()) return std::string(*value);
  auto start = parse_range_number(start_text);
  if (!start) return std::nullopt;
  return "bytes=" + std::to_string(*start) + "-" +
         std::to_string(saturating_add(*start, OPEN_RANGE_SPAN - 1));
}

std::pair<std::uint64_t, std::uint64_t> disk_hit_span(const std::optional<ByteRange>& range,
                                                      std::uint64_t total) {
  if (!range) return {0, total};
  if (range->start >= total) return {total, 0};
  const std::uint64_t last = std::min(total - 1, range->last_wanted());
  return {range->start, last - range->start + 1};
}

SchemeResponse disk_hit_head(std::string content_type, std::uint64_t total,
                             const std::optional<ByteRange>& range) {
  if (!is_visible_ascii(content_type)) return bare(502);
  SchemeResponse response;
  response.headers = {{"content-type", std::move(content_type)},
                      {"accept-ranges", "bytes"},
                      {"cache-control", DISK_CACHE_CONTROL}};
  const auto [first, count] = disk_hit_span(range, total);
  if (!range) {
    response.status = 200;
    response.headers.emplace_back("content-length", std::to_string(total));
  } else if (count == 0) {
    response.status = 416;
    response.headers.emplace_back("content-range", "bytes */" + std::to_string(total));
  } else {
    response.status = 206;
    response.headers.emplace_back("content-range", "bytes " + std::to_string(first) + "-" +
                                                       std::to_string(first + count - 1) + "/" +
                                                       std::to_string(total));
    response.headers.emplace_back("content-length", std::to_string(count));
  }
  return response;
}

namespace {

// What a request that the web view let go of is answered: nobody reads it.
SchemeResponse let_go_answer() {
  return bare(502);
}

// Both kept as long as the one that holds this.
std::shared_ptr<void> hold_both(std::shared_ptr<void> first, std::shared_ptr<void> second) {
  if (!first) return second;
  return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(
      std::move(first), std::move(second));
}

// Gives `response` a body of `count` bytes of `file` from `first`, read as
// the web view takes it. False when the request was let go of first. The
// body holds no buffer of its own (the web view's is read into); it takes a
// streamed body's share of the budget all the same, so that as many answers
// are open at once whichever way their bytes come.
Task<bool> stream_file(App& app, SchemeResponse& response, std::shared_ptr<CacheFile> file,
                       std::uint64_t first, std::uint64_t count,
                       std::shared_ptr<RequestLife> life) {
  auto held = co_await app.state().get<MediaBudget>().reserve(PIPE_RESERVED, std::move(life));
  if (!held) co_return false;
  response.stream = cache_file_body(std::move(file), first, count, std::move(held));
  response.stream_length = count;
  co_return true;
}

Task<SchemeResponse> disk_hit_answer(App& app, CachedMedia hit,
                                     const std::optional<ByteRange>& range,
                                     std::shared_ptr<RequestLife> life) {
  SchemeResponse response = disk_hit_head(std::move(hit.content_type), hit.total, range);
  const auto [first, count] = disk_hit_span(range, hit.total);
  if (response.status == 502 || count == 0) co_return response;
  if (!co_await stream_file(app, response, std::move(hit.file), first, count, std::move(life)))
    co_return let_go_answer();
  co_return response;
}

// The head of the service's answer as the web view gets it; nullopt when a
// header it passes on is no header value.
std::optional<SchemeResponse> upstream_head(const UpstreamStream& upstream) {
  SchemeResponse response;
  response.status = upstream.status;
  response.headers = {{"accept-ranges", "bytes"}, {"cache-control", UPSTREAM_CACHE_CONTROL}};
  for (const char* name : {"content-type", "content-range", "content-disposition"}) {
    if (const std::string* value = upstream.header(name)) {
      if (!is_passable_header_value(*value)) return std::nullopt;
      response.headers.emplace_back(name, *value);
    }
  }
  if (upstream.length)
    response.headers.emplace_back("content-length", std::to_string(*upstream.length));
  return response;
}

// The answer to a request that has its place among those served.
Task<SchemeResponse> serve_admitted(App& app, std::string path, SchemeRequest request) {
  const std::optional<ByteRange> range = parse_byte_range(request.header("range"));
  const std::shared_ptr<RequestLife> life = request.life;
  if (auto hit = co_await media_cache_lookup(app, path))
    co_return co_await disk_hit_answer(app, std::move(*hit), range, life);
  if (range) {
    if (auto answer = co_await serve_from_chunks(app, path, *range, life)) {
      run_download_trigger(app, path);
      co_return std::move(*answer);
    }
  }
  co_return co_await serve_upstream(app, path, std::move(request.headers), life);
}

Task<SchemeResponse> decide_media(App& app, SchemeRequest request) {
  if (request.method != "GET") co_return bare(404);
  std::string path = media_path_of(request);
  if (!is_api_path(path) || !is_media_route(path)) co_return bare(404);
  // Served in turn: until its place comes, a request holds nothing. The
  // place is kept until the web view has taken the whole answer, which is
  // as long as what serves it holds its descriptors.
  MediaAdmission::Entry entry = co_await app.state().get<MediaAdmission>().enter(request.life);
  if (!entry.place) co_return entry.line_full ? bare(503) : let_go_answer();
  SchemeResponse answer = co_await serve_admitted(app, std::move(path), std::move(request));
  answer.hold = hold_both(std::move(answer.hold), std::move(entry.place));
  co_return answer;
}

}  // namespace

Task<SchemeResponse> serve_media(App& app, SchemeRequest request) {
  co_return inert_media_answer(co_await decide_media(app, std::move(request)));
}

Task<SchemeResponse> serve_upstream(App& app, std::string media_path,
                                    std::map<std::string, std::string> request_headers,
                                    std::shared_ptr<RequestLife> life) {
  auto range_header = request_headers.find("range");
  const std::string* range_value =
      range_header == request_headers.end() ? nullptr : &range_header->second;
  const std::optional<std::string> range = forwarded_range(range_value);

  // The whole file is fetched by one request at a time: one that waited
  // finds it on disk. A range goes at once; a whole answer it gets is stored
  // only when no one else is fetching the file.
  auto& turns = app.state().get<MediaFileTurns>();
  std::unique_ptr<MediaFileTurns::Turn> turn;
  if (!range) {
    turn = co_await turns.enter(media_path, life);
    if (!turn) co_return let_go_answer();
    if (auto hit = co_await media_cache_lookup(app, media_path)) {
      turn.reset();
      co_return co_await disk_hit_answer(app, std::move(*hit), parse_byte_range(range_value), life);
    }
  }

  // A body the disk could not take is asked for again, and streamed.
  const bool may_store = media_cache_paths(app, media_path).has_value();
  for (const bool storing : {may_store, false}) {
    auto held = co_await app.state().get<MediaBudget>().reserve(PIPE_RESERVED, life);
    if (!held) co_return let_go_answer();
    auto pipe = BodyPipe::make(std::move(held));
    std::shared_ptr<BodyStream> body = pipe->reader();
    UpstreamAsk ask = co_await upstream_ask(app, range);
    auto upstream = co_await media_open(app, media_path, std::move(ask), std::move(pipe), life);
    if (!upstream) co_return bare(502);
    std::optional<SchemeResponse> response = upstream_head(*upstream);
    if (!response) co_return bare(502);

    const bool storable =
        storing && upstream->status == 200 && upstream->length && *upstream->length >= 1 &&
        *upstream->length <= CACHE_FILE_MAX &&
        app.state().get<ChunkStore>().could_be_whole(media_path, *upstream->length) &&
        media_account_current(app, upstream->account_epoch);
    if (storable && !turn) turn = turns.try_enter(media_path);
    const bool to_disk = storable && turn;
    if (!to_disk) {
      turn.reset();
      response->stream = std::move(body);
      response->stream_length = upstream->length;
      co_return std::move(*response);
    }
    // Held back until stored, so the next request for the file finds it on
    // disk; then answered from the stored file.
    CacheFill fill = co_await media_cache_fill(app, media_path, std::move(body),
                                               upstream_content_type(upstream->headers),
                                               *upstream->length, upstream->account_epoch);
    if (fill.outcome == CacheFill::Outcome::body_failed) co_return bare(502);
    if (fill.outcome == CacheFill::Outcome::disk_failed) continue;
    turn.reset();
    if (!co_await stream_file(app, *response, std::move(fill.file), 0, *upstream->length, life))
      co_return let_go_answer();
    co_return std::move(*response);
  }
  co_return bare(502);
}

void media_scheme_handler(App& app, SchemeRequest request, SchemeResponder respond) {
  boost::asio::co_spawn(
      Runtime::get().executor(), serve_media(app, std::move(request)),
      [respond = std::move(respond)](std::exception_ptr error, SchemeResponse response) {
        // Every request ends in a status, whatever went wrong.
        respond(error ? inert_media_answer(bare(502)) : std::move(response));
      });
}

}  // namespace velmo

#include "commands/media/scheme.hpp"

#include <algorithm>
#include <array>
#include <limits>
#include <mutex>
#include <set>
#include <vector>

#include "commands/auth/api.hpp"
#include "commands/media/account_media.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/inert.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/prefetch.hpp"
#include "platform/runtime.hpp"
#include "platform/text.hpp"

namespace velmo {
namespace {

constexpr char DISK_CACHE_CONTROL[] = "private, max-age=31536000, immutable";
constexpr char UPSTREAM_CACHE_CONTROL[] = "private, max-age=3600";

SchemeResponse bare(int status) {
  return SchemeResponse{status, {}, {}};
}

bool is_id_byte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

std::string_view trim_blank(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The header value after the usability checks shared by both range rules:
// visible ASCII or tabs only, trimmed, beginning with "bytes=".
std::optional<std::string_view> range_spec(const std::string* header) {
  if (!header || !is_visible_ascii(*header)) return std::nullopt;
  std::string_view value = trim_blank(*header);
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

// Whole-file requests hold a file's whole body in memory. Those of one file
// take turns, so the first fills the disk cache and the rest read it instead
// of each fetching the file again; and only a few run at once in all.
// A waiting coroutine is resumed, never a worker held.
class WholeFileTurns {
 public:
  Task<void> enter(const std::string& media_path) {
    for (;;) {
      bool entered = false;
      auto wait = [this, &media_path, &entered](auto handler) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        std::lock_guard lock(mutex_);
        if (busy_.count(media_path) == 0 && running_ < WHOLE_FILE_REQUESTS_AT_ONCE) {
          busy_.insert(media_path);
          ++running_;
          entered = true;
          resume_with(waiting);
        } else {
          waiters_.push_back([waiting] { resume_with(waiting); });
        }
      };
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
          wait, boost::asio::use_awaitable);
      if (entered) co_return;
    }
  }
  void leave(const std::string& media_path) {
    std::vector<std::function<void()>> wake;
    {
      std::lock_guard lock(mutex_);
      busy_.erase(media_path);
      --running_;
      wake.swap(waiters_);
    }
    for (auto& resume : wake) resume();
  }

 private:
  std::mutex mutex_;
  std::set<std::string> busy_;
  std::size_t running_ = 0;
  std::vector<std::function<void()>> waiters_;
};

WholeFileTurns& whole_file_turns() {
  static WholeFileTurns turns;
  return turns;
}

// Leaves the turn when the request ends, however it ends.
struct WholeFileTurn {
  std::string path;
  ~WholeFileTurn() {
    if (!path.empty()) whole_file_turns().leave(path);
  }
};

}  // namespace

std::uint64_t ByteRange::last_wanted() const {
  return end ? *end : saturating_add(start, OPEN_RANGE_SPAN - 1);
}

bool is_safe_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  return std::all_of(id.begin(), id.end(), is_id_byte);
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

SchemeResponse disk_hit_response(CachedMedia hit, const std::optional<ByteRange>& range) {
  if (!is_visible_ascii(hit.content_type)) return bare(502);
  const std::uint64_t total = hit.total;
  SchemeResponse response;
  response.headers = {{"content-type", std::move(hit.content_type)},
                      {"accept-ranges", "bytes"},
                      {"cache-control", DISK_CACHE_CONTROL}};
  if (!range) {
    response.status = 200;
    response.headers.emplace_back("content-length", std::to_string(total));
  } else if (range->start >= total) {
    response.status = 416;
    response.headers.emplace_back("content-range", "bytes */" + std::to_string(total));
  } else {
    const std::uint64_t last = hit.first + hit.bytes.size() - 1;
    response.status = 206;
    response.headers.emplace_back("content-range", "bytes " + std::to_string(range->start) + "-" +
                                                       std::to_string(last) + "/" +
                                                       std::to_string(total));
    response.headers.emplace_back("content-length", std::to_string(hit.bytes.size()));
  }
  // The bytes read from the file are the bytes answered: no copy.
  response.body = std::move(hit.bytes);
  return response;
}

namespace {

// A request without a range: from the disk cache, else from the service.
Task<SchemeResponse> whole_file_answer(
    App& app, SchemeRequest request,
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  const std::string path = media_path_of(request);
  if (auto hit = co_await media_cache_lookup(
          app, path, [](std::uint64_t total) { return disk_hit_span(std::nullopt, total); }))
    co_return disk_hit_response(std::move(*hit), std::nullopt);
  co_return co_await serve_upstream(app, path, std::move(request.headers), deadline);
}

// With `held_turns`, a whole file's turn lasts until the web view has taken
// its body (the real transport); else it ends with the answer.
Task<SchemeResponse> decide_media(App& app, SchemeRequest request,
                                  std::optional<std::chrono::steady_clock::time_point> deadline,
                                  bool held_turns) {
  if (request.method != "GET") co_return bare(404);
  // One time limit for the whole request, however many fetches it takes.
  if (!deadline) deadline = std::chrono::steady_clock::now() + MEDIA_TOTAL_LIMIT;
  const std::string path = media_path_of(request);
  if (!is_api_path(path) || !is_media_route(path)) co_return bare(404);
  const std::optional<ByteRange> range = parse_byte_range(request.header("range"));
  // A whole file's turn lasts until the web view has taken its body, so the
  // whole bodies in flight stay within a few files.
  auto turn = std::make_shared<WholeFileTurn>();
  if (!request.header("range")) {
    co_await whole_file_turns().enter(path);
    turn->path = path;
    SchemeResponse whole = co_await whole_file_answer(app, std::move(request), deadline);
    if (held_turns) whole.hold = std::move(turn);
    co_return whole;
  }
  if (auto hit = co_await media_cache_lookup(
          app, path, [&range](std::uint64_t total) { return disk_hit_span(range, total); }))
    co_return disk_hit_response(std::move(*hit), range);
  if (range) {
    if (auto answer = co_await serve_from_chunks(app, path, *range, deadline)) {
      run_download_trigger(app, path);
      co_return std::move(*answer);
    }
  }
  co_return co_await serve_upstream(app, path, std::move(request.headers), deadline);
}

// What the web view is answered: whole files' turns held until it has taken
// their bodies.
Task<SchemeResponse> serve_media_in_turns(App& app, SchemeRequest request) {
  co_return inert_media_answer(co_await decide_media(app, std::move(request), std::nullopt, true));
}

}  // namespace

Task<SchemeResponse> serve_media(App& app, SchemeRequest request,
                                 std::optional<std::chrono::steady_clock::time_point> deadline) {
  co_return inert_media_answer(co_await decide_media(app, std::move(request), deadline, false));
}

Task<SchemeResponse> serve_upstream(App& app, std::string media_path,
                                    std::map<std::string, std::string> request_headers,
                                    std::optional<std::chrono::steady_clock::time_point> deadline) {
  auto range_header = request_headers.find("range");
  std::optional<std::string> range =
      forwarded_range(range_header == request_headers.end() ? nullptr : &range_header->second);
  HeaderList headers = co_await upstream_headers(app, range);
  auto upstream = co_await media_get(app, media_path, std::move(headers), deadline);
  // A body cut short is a failure, never a shorter success.
  if (!upstream || !body_whole(*upstream)) co_return bare(502);

  // Held back until stored, so the next request for the file finds it on disk.
  // Only a body of the length the service declared is kept.
  if (upstream->status == 200 && declared_body_length(*upstream) &&
      media_account_current(app, upstream->account_epoch))
    co_await media_cache_store(app, media_path, upstream->body, upstream_content_type(*upstream),
                               upstream->account_epoch);

  SchemeResponse response;
  response.status = upstream->status;
  response.headers = {{"accept-ranges", "bytes"}, {"cache-control", UPSTREAM_CACHE_CONTROL}};
  for (const char* name : {"content-type", "content-range", "content-disposition"}) {
    if (const std::string* value = upstream->header(name)) {
      if (!is_passable_header_value(*value)) co_return bare(502);
      response.headers.emplace_back(name, *value);
    }
  }
  response.headers.emplace_back("content-length", std::to_string(upstream->body.size()));
  response.body = std::move(upstream->body);
  co_return response;
}

void media_scheme_handler(App& app, SchemeRequest request, SchemeResponder respond) {
  boost::asio::co_spawn(
      Runtime::get().executor(), serve_media_in_turns(app, std::move(request)),
      [respond = std::move(respond)](std::exception_ptr error, SchemeResponse response) {
        // Every request ends in a status, whatever went wrong.
        respond(error ? inert_media_answer(bare(502)) : std::move(response));
      });
}

}  // namespace velmo

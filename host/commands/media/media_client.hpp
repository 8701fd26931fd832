#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/http_client.hpp"
#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

class App;

inline constexpr std::chrono::seconds MEDIA_CONNECT_LIMIT{20};
// The least a media exchange moves in a minute: a slow network moves far
// more; a service that trickles a byte now and then holds the request no
// longer than a silent one.
inline constexpr HttpSettings::LowestRate MEDIA_LOWEST_RATE{1024, std::chrono::seconds(60)};

class BodyPipe;

// What the service answered once its response head arrived.
struct UpstreamResponse {
  int status = 0;
  HeaderList headers;
  std::string body;                 // empty when reading it failed
  bool body_read = false;           // false when the body broke off or ran out of time
  std::uint64_t account_epoch = 0;  // the media account when it was asked

  // The first header of that (lower-case) name.
  const std::string* header(std::string_view name) const;
};

// MEDIA_CLIENT, the one HTTP client of all media traffic: built on first
// use, then shared by every task. Multiplexed connections are kept between
// requests; every request sends the program's user agent and has a limit on
// connecting. Its time limit is the exchange's time without progress, as
// for every transfer, with its lowest rate (MEDIA_LOWEST_RATE) beside it: a
// slow service is slow, a silent or trickling one fails.
const HttpClient& media_client();

// What a media request to the service carries: its headers ("name",
// "value"), the token's among them, and the media account they are for.
struct UpstreamAsk {
  HeaderList headers;
  std::uint64_t account_epoch = 0;
};

// A GET of a media path from the service as `ask` says, its body read whole
// but never past `max_body` bytes (a longer body is a failure). nullopt when
// no response head arrived (no connection, a time limit, TLS, a bad URL, a
// request that `life` says the web view let go of).
Task<std::optional<UpstreamResponse>> media_get(App& app, std::string media_path, UpstreamAsk ask,
                                                std::uint64_t max_body,
                                                std::shared_ptr<RequestLife> life = nullptr);

// The service's answer whose body flows into a pipe as it arrives.
struct UpstreamStream {
  int status = 0;
  HeaderList headers;
  std::uint64_t account_epoch = 0;  // the media account when it was asked
  // The body's length as declared (see declared_length), when it was.
  std::optional<std::uint64_t> length;

  const std::string* header(std::string_view name) const;
};

// A GET of a media path as `ask` says whose body goes into `pipe` piece by
// piece, the exchange paused while the pipe is full and stopped when its
// reader goes. Answers once the head is in; nullopt when none arrived. The
// pipe then ends, or fails when the body breaks off or differs from its
// declared length. A request that `life` says the web view let go of stops
// the exchange at once, wherever it is: connecting, waiting for the head or
// moving the body.
Task<std::optional<UpstreamStream>> media_open(App& app, std::string media_path, UpstreamAsk ask,
                                               std::shared_ptr<BodyPipe> pipe,
                                               std::shared_ptr<RequestLife> life = nullptr);

// The body length that response headers declare: Content-Length, or for a
// 206 the span its Content-Range names.
std::optional<std::uint64_t> declared_length(int status, const HeaderList& headers);

// The body's length as the answer declared it: Content-Length, or for a
// 206 the span its Content-Range names. nullopt when it declared none.
std::optional<std::uint64_t> declared_body_length(const UpstreamResponse& response);

// Whether the body arrived whole: read to its end and, when a length was
// declared, exactly that long.
bool body_whole(const UpstreamResponse& response);

// A media request to the service: "authorization" with the token when
// there is one, then `range` when given. Its account is taken before the
// token is read: a token read after a change of account is never taken for
// the new account's.
Task<UpstreamAsk> upstream_ask(App& app, std::optional<std::string> range);

// The response's "content-type" when usable as a header value, else
// "application/octet-stream".
std::string upstream_content_type(const UpstreamResponse& response);
std::string upstream_content_type(const HeaderList& headers);

}  // namespace velmo

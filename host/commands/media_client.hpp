#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmo {

class App;

// Header lines in the order they were sent; names in lower case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What the service answered once its response head arrived.
struct UpstreamResponse {
  int status = 0;
  HeaderList headers;
  std::string body;        // empty when reading it failed
  bool body_read = false;  // false when the body broke off or ran out of time

  // The first header of that (lower-case) name.
  const std::string* header(std::string_view name) const;
};

// The one HTTP client of all media traffic. Connections are shared between
// requests; every request sends the program's user agent and has a limit on
// connecting and one on the whole request, body included.
class MediaClient {
 public:
  struct Settings {
    std::optional<std::string> user_agent;
    std::optional<std::chrono::milliseconds> connect_limit;
    std::optional<std::chrono::milliseconds> total_limit;
  };

  explicit MediaClient(Settings settings);
  ~MediaClient();
  MediaClient(const MediaClient&) = delete;
  MediaClient& operator=(const MediaClient&) = delete;

  // A GET with these extra headers ("name", "value"). nullopt when no
  // response head arrived (no connection, a time limit, TLS, a bad URL).
  std::optional<UpstreamResponse> get(const std::string& url, const HeaderList& headers) const;

  const Settings& settings() const { return settings_; }

 private:
  Settings settings_;
  struct Shared;
  Shared* shared_;
};

inline constexpr std::chrono::seconds MEDIA_CONNECT_LIMIT{20};
inline constexpr std::chrono::seconds MEDIA_TOTAL_LIMIT{120};

// MEDIA_CLIENT: built on first use, then shared by every task.
const MediaClient& media_client();

// The service's API base that media paths are appended to.
std::string media_api_base();
// Tests only: points media traffic at a local server; nullopt restores the build's base.
void set_media_api_base_for_testing(std::optional<std::string> base);

// The stored token, or nothing when there is none or the store cannot be read.
std::optional<std::string> media_token(App& app);

// The request headers of a media request to the service: "authorization"
// with the token when there is one, then `range` when given.
HeaderList upstream_headers(App& app, const std::optional<std::string>& range);

// Every byte a visible ASCII character (32 to 126) or a tab.
bool is_visible_header_text(std::string_view value);

// The response's "content-type" when usable as a header value, else
// "application/octet-stream".
std::string upstream_content_type(const UpstreamResponse& response);

}  // namespace velmo

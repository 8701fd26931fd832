#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace velmo {

// Header fields in the order they came; names in lower case.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

// The final response head: its status and header fields.
struct HttpHead {
  long status = 0;
  HeaderList headers;

  // The first field of that (lower-case) name.
  const std::string* header(std::string_view name) const;
  // The declared body length, when it is a plain decimal number.
  std::optional<std::uint64_t> content_length() const;
};

// A request body pulled piece by piece as the connection drains.
class BodySource {
 public:
  enum class Status { data, end, wait, fail };
  struct Pull {
    Status status;
    std::size_t size = 0;
  };
  virtual ~BodySource() = default;
  // Copies at most `max` bytes into `out`. `wait` pauses the body until
  // HttpControl::wake; `fail` ends the request with an error.
  virtual Pull pull(char* out, std::size_t max) = 0;
};

// Reaches a running exchange from other threads.
class HttpControl {
 public:
  // Stops the exchange at once; it then ends as `cancelled`.
  void cancel();
  // The request body may have more to give, or the response's reader more
  // room: go on with a paused exchange.
  void wake();
  bool cancelled();

 private:
  friend class HttpEngine;
  std::mutex mutex_;
  std::function<void(bool cancel)> notify_;  // set while the engine runs the exchange
  bool cancelled_ = false;
};

// One file of a multipart form.
struct FormFile {
  std::string field;
  std::string filename;
  std::string content_type;
  std::string bytes;
};

// One request and what came back. Header values are sent as given; the
// bearer token is kept out of every text the exchange produces.
class HttpExchange {
 public:
  enum class Outcome { complete, failed, cancelled };

  HttpExchange(std::string method, std::string url);
  HttpExchange(const HttpExchange&) = delete;
  HttpExchange& operator=(const HttpExchange&) = delete;

  void add_header(std::string_view name, std::string_view value);
  void set_bearer(const std::string& token);
  // A body of known bytes; `content_type` goes with it when given. A HEAD
  // request sends neither.
  void set_body(std::string bytes, std::optional<std::string> content_type = std::nullopt);
  // A multipart/form-data body holding this one file.
  void set_form(FormFile file);
  // A body of exactly `length` bytes pulled from `source`.
  void stream_body(std::uint64_t length, std::unique_ptr<BodySource> source);
  // Called once the final head is in; false stops the exchange.
  void on_head(std::function<bool(const HttpHead&)> handler);
  // Called with each piece of the body: `take` keeps it, `pause` leaves it
  // to be offered again after HttpControl::wake, `stop` ends the exchange.
  // Without a handler the body is kept whole (see body()), within the
  // client's kept_body_max.
  enum class Take { take, pause, stop };
  void on_data(std::function<Take(std::string_view)> handler);
  // Ends the exchange at this moment as if its time limit had passed.
  void stop_at(std::chrono::steady_clock::time_point deadline) { deadline_ = deadline; }

  std::shared_ptr<HttpControl> control() const { return control_; }

  // After the exchange: the head, if one arrived; the body kept without an
  // on_data handler; and why no head came.
  const std::optional<HttpHead>& head() const { return head_; }
  std::string& body() { return body_; }
  const std::string& error() const { return error_; }
  // The body kept whole was, or said it would be, longer than the client
  // keeps: the exchange ended there, as failed.
  bool body_too_large() const { return body_too_large_; }

 private:
  friend class HttpEngine;
  struct Callbacks;

  std::string method_, url_;
  std::vector<std::string> header_lines_;
  std::optional<std::string> bearer_;
  std::optional<std::string> fixed_body_;
  std::optional<std::string> body_type_;
  std::optional<FormFile> form_;
  std::unique_ptr<BodySource> source_;
  std::uint64_t source_length_ = 0;
  bool source_paused_ = false;
  bool sink_paused_ = false;  // the body's owner asked to wait
  bool follows_redirects_ = false;
  bool body_too_large_ = false;
  std::size_t kept_body_max_ = 0;
  std::function<bool(const HttpHead&)> head_handler_;
  std::function<Take(std::string_view)> data_handler_;
  std::optional<std::chrono::steady_clock::time_point> deadline_;
  std::shared_ptr<HttpControl> control_ = std::make_shared<HttpControl>();
  HttpHead pending_;
  std::optional<HttpHead> head_;
  std::string body_;
  std::string error_;
};

// What every exchange of one client shares.
// Connections kept open for later requests once their exchanges have ended,
// across every client of the process: a burst's others are closed.
inline constexpr long HTTP_IDLE_CONNECTIONS_MAX = 16;
// The longest body an exchange keeps whole in memory: far above any answer
// of the service's API, far below what a hostile peer could make it hold.
inline constexpr std::size_t HTTP_KEPT_BODY_MAX = 32u << 20;

struct HttpSettings {
  std::optional<std::string> user_agent;
  std::optional<std::chrono::milliseconds> connect_limit;
  std::optional<std::chrono::milliseconds> total_limit;  // the whole exchange, body included
  // No byte sent or received for this long ends the exchange as failed. Time
  // spent waiting for a streamed body's next piece does not count.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(60);
  // When set, fewer than `bytes` sent and received in any `window` ends the
  // exchange as failed: a peer that trickles is as good as a silent one.
  // Time spent paused for the exchange's own owner starts a new window.
  struct LowestRate {
    std::uint64_t bytes = 0;
    std::chrono::milliseconds window{0};
  };
  std::optional<LowestRate> lowest_rate;
  // Keep connections for the client's next exchanges where answers are
  // framed (HTTP/2). An HTTP/1 connection carries one answer and is shut
  // once it is in: bytes past an answer's length may arrive after the next
  // request went out, and would be taken for its answer.
  bool reuse_connections = false;
  long receive_buffer = 0;  // 0: the library's default
  long send_buffer = 0;
  // Redirects followed, to http and https only; 0 follows none.
  long max_redirects = 0;
  // A body kept whole (no on_data handler) that declares or reaches more
  // ends its exchange as failed (HttpExchange::body_too_large).
  std::size_t kept_body_max = HTTP_KEPT_BODY_MAX;
#ifdef VELMO_TEST_BUILD
  std::string extra_ca_file;  // trust anchors of test peers (PEM)
#endif
};

#ifdef VELMO_TEST_BUILD
// Test builds only: trust anchors (a PEM file) of the tests' own TLS peers,
// registered as managed state by a test that needs them.
struct TestTrustAnchors {
  std::string pem_file;
};
#endif

// The host's HTTP client (libcurl): http and https only, no signals, no
// redirects followed unless the settings allow some. Every exchange of every
// client runs on one network thread of the process, so waiting for the
// network holds no other thread.
class HttpClient {
 public:
  explicit HttpClient(HttpSettings settings) : settings_(std::move(settings)) {}

  // Starts the exchange; `done` is called once, on the network thread, when
  // it has ended. It must be short: hand the outcome on to another thread.
  void start(std::shared_ptr<HttpExchange> exchange,
             std::function<void(HttpExchange::Outcome)> done) const;
  // The awaiting coroutine goes on, on its own executor, once it has ended.
  boost::asio::awaitable<HttpExchange::Outcome> send(std::shared_ptr<HttpExchange> exchange) const;
  // Waits on the calling thread until the exchange has ended.
  HttpExchange::Outcome perform(HttpExchange& exchange) const;

  const HttpSettings& settings() const { return settings_; }

 private:
  HttpSettings settings_;
};

}  // namespace velmo

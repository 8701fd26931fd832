// The network thread: libcurl's side of every exchange of the process.
#include "framework/http_engine.hpp"

#include "framework/curl_library.hpp"
#include "framework/text.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace velmo {
namespace {

// A stated length is reserved at once (within reason): growing a large body
// step by step costs more than the transfer itself.
constexpr std::uint64_t BODY_RESERVE_MAX = 64ull << 20;

// The library, once an exchange has found it loaded: the engine and its
// handles exist only then.
const CurlLibrary& curl() {
  return *curl_library();
}

// Optional white space around a field, and the line end libcurl leaves on it.
std::string_view trim_field(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  return trim_blanks(text);
}

// Whether a redirect target is an http or https address, or one relative
// to the current address (which has no scheme of its own).
bool stays_on_the_web(std::string_view location) {
  size_t end = location.find_first_of(":/?#");
  if (end == std::string_view::npos || location[end] != ':' || end == 0) return true;
  std::string scheme = ascii_lower(location.substr(0, end));
  return scheme == "http" || scheme == "https";
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl().easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl().multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl().slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl().mime_free(mime); }
};

std::chrono::milliseconds effective_stall_limit(const HttpSettings& settings) {
#ifdef VELMO_TEST_BUILD
  // Test builds: a test may shorten every stall limit instead of waiting a minute.
  if (const char* ms = std::getenv("VELMO_TEST_STALL_MS"))
    return std::chrono::milliseconds(std::atol(ms));
#endif
  return settings.stall_limit;
}

std::optional<HttpSettings::LowestRate> effective_lowest_rate(const HttpSettings& settings) {
  std::optional<HttpSettings::LowestRate> rate = settings.lowest_rate;
#ifdef VELMO_TEST_BUILD
  // Test builds: a test may shorten the window instead of waiting for it.
  if (const char* ms = std::getenv("VELMO_TEST_RATE_WINDOW_MS"); ms && rate)
    rate->window = std::chrono::milliseconds(std::atol(ms));
#endif
  return rate;
}

// One end of a connection, as a text address and a port.
struct Endpoint {
  std::string address;
  int port = -1;
  bool operator==(const Endpoint&) const = default;
};

std::optional<Endpoint> endpoint_of(const sockaddr_storage& address) {
  char text[INET6_ADDRSTRLEN] = {0};
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    if (!::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text)) return std::nullopt;
    return Endpoint{text, ntohs(v4.sin_port)};
  }
  if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    if (!::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text)) return std::nullopt;
    return Endpoint{text, ntohs(v6.sin6_port)};
  }
  return std::nullopt;
}

// The two ends of a connected socket.
std::optional<std::pair<Endpoint, Endpoint>> ends_of(curl_socket_t fd) {
  sockaddr_storage local{}, peer{};
  socklen_t local_size = sizeof local, peer_size = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0 ||
      ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
    return std::nullopt;
  auto mine = endpoint_of(local), theirs = endpoint_of(peer);
  if (!mine || !theirs) return std::nullopt;
  return std::pair{*mine, *theirs};
}

// Whether anything is waiting to be read on an idle connection, its end
// included: bytes no request asked for.
bool has_unasked_input(curl_socket_t fd) {
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  if (n >= 0) return true;
  return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

}  // namespace

// libcurl's callbacks, each given the exchange.
struct HttpExchange::Callbacks {
  // Whether an answer of this status to this method has a body at all.
  static bool carries_body(const std::string& method, long status) {
    return method != "HEAD" && status != 204 && status != 304;
  }

  // Ends an exchange whose body is longer than it keeps: nothing more is read.
  static size_t refuse_body(HttpExchange& x) {
    x.body_too_large_ = true;
    x.body_.clear();
    x.body_.shrink_to_fit();
    x.error_ = "the answer is longer than " + std::to_string(x.kept_body_max_) + " bytes";
    return 0;
  }

  static size_t read(char* out, size_t size, size_t n, void* self) {
    auto* x = static_cast<HttpExchange*>(self);
    if (!x->source_) return 0;
    BodySource::Pull pull = x->source_->pull(out, size * n);
    switch (pull.status) {
      case BodySource::Status::data:
        return pull.size;
      case BodySource::Status::end:
        return 0;
      case BodySource::Status::wait:
        x->source_paused_ = true;
        return CURL_READFUNC_PAUSE;
      case BodySource::Status::fail:
        break;
    }
    return CURL_READFUNC_ABORT;
  }

  // A head ends at its empty line; interim (1xx) heads are passed over.
  static size_t header(char* line, size_t size, size_t n, void* self) {
    auto* x = static_cast<HttpExchange*>(self);
    std::string_view text(line, size * n);
    if (text.rfind("HTTP/", 0) == 0) {
      x->pending_ = HttpHead{};
      size_t space = text.find(' ');
      if (space != std::string_view::npos) x->pending_.status = std::atol(line + space + 1);
      return size * n;
    }
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
      if (x->pending_.status < 200) return size * n;
      // A redirect that libcurl follows is not the answer either; one to
      // another scheme is, as libcurl refuses to follow it.
      if (x->follows_redirects_ && x->pending_.status >= 300 && x->pending_.status < 400)
        if (const std::string* to = x->pending_.header("location"); to && stays_on_the_web(*to))
          return size * n;
      x->head_ = x->pending_;
      if (!x->data_handler_ && carries_body(x->method_, x->head_->status))
        if (auto length = x->head_->content_length()) {
          // A body said to be longer than is kept is refused before any of it.
          if (*length > x->kept_body_max_) return refuse_body(*x);
          x->body_.reserve(static_cast<size_t>(std::min(*length, BODY_RESERVE_MAX)));
        }
      if (x->head_handler_ && !x->head_handler_(*x->head_)) return 0;
      return size * n;
    }
    size_t colon = text.find(':');
    if (colon != std::string_view::npos)
      x->pending_.headers.emplace_back(ascii_lower(trim_field(text.substr(0, colon))),
                                       std::string(trim_field(text.substr(colon + 1))));
    return size * n;
  }

  static size_t write(char* data, size_t size, size_t n, void* self) {
    auto* x = static_cast<HttpExchange*>(self);
    std::string_view piece(data, size * n);
    if (!x->data_handler_) {
      if (piece.size() > x->kept_body_max_ - x->body_.size()) return refuse_body(*x);
      x->body_.append(piece);
      return size * n;
    }
    switch (x->data_handler_(piece)) {
      case Take::take:
        return size * n;
      case Take::pause:
        x->sink_paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
      case Take::stop:
        break;
    }
    return 0;
  }
};

// One libcurl multi handle drives every exchange of the process. Other
// threads hand it work through its queue and wake it up.
class HttpEngine {
 public:
  static HttpEngine& get() {
    // Never destroyed: exchanges may still run while the process exits.
    static HttpEngine* engine = new HttpEngine();
    return *engine;
  }

  void start(const HttpSettings& settings, std::shared_ptr<HttpExchange> exchange,
             std::function<void(HttpExchange::Outcome)> done);
  // Fails an exchange before it starts: no engine can run it.
  static void refuse(HttpExchange& exchange, std::string why,
                     const std::function<void(HttpExchange::Outcome)>& done) {
    exchange.error_ = std::move(why);
    done(HttpExchange::Outcome::failed);
  }

 private:
  struct Running {
    std::uint64_t id = 0;
    std::shared_ptr<HttpExchange> exchange;
    std::function<void(HttpExchange::Outcome)> done;
    std::unique_ptr<CURL, EasyDeleter> easy;
    std::unique_ptr<curl_slist, ListDeleter> headers;
    std::unique_ptr<curl_mime, MimeDeleter> mime;
    std::string authorization;
    char error_text[CURL_ERROR_SIZE] = {0};
    // No byte moved for stall_limit ends the exchange; waiting on the
    // exchange's own owner (a paused body either way) is no stall.
    std::chrono::milliseconds stall_limit{0};
    std::chrono::steady_clock::time_point last_progress;
    curl_off_t moved = 0;
    // The lowest rate's window in progress: when it began and what had
    // moved by then.
    std::optional<HttpSettings::LowestRate> lowest_rate;
    std::chrono::steady_clock::time_point window_start;
    curl_off_t window_moved = 0;
    // It was about to go out on a kept connection that may not carry it;
    // it goes again once, on a connection of its own.
    bool unclean_connection = false;
    bool connected_afresh = false;
    // The kept connection it goes on, by its socket and that socket's serial.
    curl_socket_t socket = CURL_SOCKET_BAD;
    std::uint64_t socket_serial = 0;
  };
  // A connection of a client that keeps them, from its socket's creation to
  // its close: which exchange's connection it is, whether it has carried one
  // already, how many it carries now and which exchange took it last. Only a
  // multiplexed connection (HTTP/2), which frames every answer, carries more
  // than one answer: an HTTP/1 answer ends at nothing but its length, and
  // bytes past it (a peer's overrun) may come at any time, after the next
  // request has gone out too, and pass for that request's answer. So an
  // HTTP/1 connection is shut as soon as its answer is in.
  struct KeptSocket {
    std::uint64_t serial = 0;
    std::optional<std::pair<Endpoint, Endpoint>> ends;
    bool carried = false;
    int carrying = 0;
    bool multiplexed = false;
    bool shut = false;
    std::uint64_t last_exchange = 0;
  };
  struct Command {
    std::uint64_t id;
    bool cancel;
  };

  HttpEngine() : multi_(curl().multi_init()) {
    if (multi_) curl().multi_setopt(multi_, CURLMOPT_MAXCONNECTS, HTTP_IDLE_CONNECTIONS_MAX);
    std::thread([this] { run(); }).detach();
  }

  void notify(std::uint64_t id, bool cancel) {
    std::lock_guard lock(mutex_);
    commands_.push_back({id, cancel});
    curl().multi_wakeup(multi_);
  }

  // libcurl's calls about the sockets of clients that keep connections.
  static int on_socket(void*, curl_socket_t fd, curlsocktype);
  static int on_close_socket(void*, curl_socket_t fd);
  static int before_request(void* entry, char* peer_address, char* local_address, int peer_port,
                            int local_port);
  // Sends an exchange that found its kept connection unfit again, on a
  // connection of its own; false when it is not such an exchange.
  bool connect_afresh(std::uint64_t id);
  // Whether a connection that has carried an exchange carries several at
  // once: known once an answer on it is in.
  bool multiplexed(const KeptSocket& socket) const;
  // Shuts an HTTP/1 connection whose answer is in; true when bytes past
  // that answer were waiting on it already.
  static bool shut_after_answer(curl_socket_t fd, KeptSocket& socket);

  void run();
  // Ends the exchanges that moved nothing for their stall limit, or less
  // than their lowest rate.
  void end_stalled();
  void finish(std::uint64_t id, HttpExchange::Outcome outcome, CURLcode result);
  // Fills the easy handle from the client's settings and the exchange.
  static void prepare(Running& entry, const HttpSettings& s, HttpExchange& x);

  CURLM* multi_;
  std::mutex mutex_;  // guards the two queues below
  std::vector<std::pair<std::uint64_t, std::unique_ptr<Running>>> added_;
  std::vector<Command> commands_;
  std::uint64_t next_id_ = 1;
  // Only the network thread touches these.
  std::map<std::uint64_t, std::unique_ptr<Running>> running_;
  std::map<curl_socket_t, KeptSocket> kept_sockets_;
  std::uint64_t next_socket_serial_ = 1;
  // Exchanges whose connection was found to hold bytes past their answer
  // after libcurl had done with them, before they were counted out.
  std::set<std::uint64_t> overran_;
};

void HttpEngine::start(const HttpSettings& settings, std::shared_ptr<HttpExchange> exchange,
                       std::function<void(HttpExchange::Outcome)> done) {
  auto entry = std::make_unique<Running>();
  entry->easy.reset(curl().easy_init());
  if (!multi_ || !entry->easy) return refuse(*exchange, "could not create an HTTP client", done);
  prepare(*entry, settings, *exchange);
  entry->stall_limit = effective_stall_limit(settings);
  entry->last_progress = std::chrono::steady_clock::now();
  entry->lowest_rate = effective_lowest_rate(settings);
  entry->window_start = entry->last_progress;
  // The entry joins the added queue under the same lock as its cancel hook
  // is set: a cancel queued through the hook then always finds the entry
  // added before it. (Added later, the network thread could take the cancel
  // first, skip it as unknown and run the request to its end.)
  {
    std::lock_guard lock(mutex_);
    std::uint64_t id = next_id_++;
    std::lock_guard control_lock(exchange->control_->mutex_);
    if (!exchange->control_->cancelled_) {
      exchange->control_->notify_ = [this, id](bool cancel) { notify(id, cancel); };
      curl().easy_setopt(entry->easy.get(), CURLOPT_PRIVATE, reinterpret_cast<void*>(id));
      entry->id = id;
      entry->exchange = std::move(exchange);
      entry->done = std::move(done);
      added_.emplace_back(id, std::move(entry));
      curl().multi_wakeup(multi_);
      return;
    }
  }
  done(HttpExchange::Outcome::cancelled);
}

void HttpEngine::finish(std::uint64_t id, HttpExchange::Outcome outcome, CURLcode result) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  std::unique_ptr<Running> entry = std::move(it->second);
  running_.erase(it);
  curl().multi_remove_handle(multi_, entry->easy.get());
  HttpExchange& x = *entry->exchange;
  {
    std::lock_guard lock(x.control_->mutex_);
    x.control_->notify_ = nullptr;
    if (x.control_->cancelled_) outcome = HttpExchange::Outcome::cancelled;
  }
  if (!x.head_ && outcome != HttpExchange::Outcome::cancelled)
    x.error_ = entry->error_text[0] ? entry->error_text : curl().easy_strerror(result);
  // The request lets go of its body as soon as it ends.
  x.source_.reset();
  bool overran = overran_.erase(id) != 0;
  if (auto kept = kept_sockets_.find(entry->socket);
      kept != kept_sockets_.end() && kept->second.serial == entry->socket_serial) {
    --kept->second.carrying;
    long version = 0;
    curl().easy_getinfo(entry->easy.get(), CURLINFO_HTTP_VERSION, &version);
    if (version >= CURL_HTTP_VERSION_2_0)
      kept->second.multiplexed = true;
    else if (shut_after_answer(entry->socket, kept->second))
      overran = true;
  }
  // Bytes came past its answer's length: what it holds may not be its own.
  if (overran && outcome == HttpExchange::Outcome::complete) {
    outcome = HttpExchange::Outcome::failed;
    x.error_ = "the answer ran past its length";
  }
  auto done = std::move(entry->done);
  entry.reset();
  done(outcome);
}

int HttpEngine::on_socket(void*, curl_socket_t fd, curlsocktype) {
  HttpEngine& engine = get();
  engine.kept_sockets_[fd] = KeptSocket{engine.next_socket_serial_++};
  return CURL_SOCKOPT_OK;
}

int HttpEngine::on_close_socket(void*, curl_socket_t fd) {
  get().kept_sockets_.erase(fd);
  return ::close(fd);
}

int HttpEngine::before_request(void* entry, char* peer_address, char* local_address, int peer_port,
                               int local_port) {
  const std::pair<Endpoint, Endpoint> ends{Endpoint{local_address, local_port},
                                           Endpoint{peer_address, peer_port}};
  auto& running = *static_cast<Running*>(entry);
  HttpEngine& engine = get();
  for (auto& [fd, socket] : engine.kept_sockets_) {
    if (!socket.ends) socket.ends = ends_of(fd);
    if (socket.ends != ends) continue;
    // An HTTP/1 connection whose answer libcurl has had before it was
    // counted out here: it carries no other.
    if (socket.carried && !engine.multiplexed(socket)) {
      running.unclean_connection = true;
      if (engine.running_.count(socket.last_exchange) != 0 && shut_after_answer(fd, socket))
        engine.overran_.insert(socket.last_exchange);
      // Closed whatever libcurl makes of the refusal.
      ::shutdown(fd, SHUT_RDWR);
      return CURL_PREREQFUNC_ABORT;
    }
    socket.carried = true;
    ++socket.carrying;
    socket.last_exchange = running.id;
    running.socket = fd;
    running.socket_serial = socket.serial;
    break;
  }
  return CURL_PREREQFUNC_OK;
}

bool HttpEngine::multiplexed(const KeptSocket& socket) const {
  if (socket.multiplexed) return true;
  auto last = running_.find(socket.last_exchange);
  if (last == running_.end()) return false;
  long version = 0;
  curl().easy_getinfo(last->second->easy.get(), CURLINFO_HTTP_VERSION, &version);
  // No answer in yet, and taken again: only a multiplexed connection is.
  return version >= CURL_HTTP_VERSION_2_0 || (version == 0 && socket.carrying > 0);
}

bool HttpEngine::shut_after_answer(curl_socket_t fd, KeptSocket& socket) {
  if (socket.shut) return false;
  socket.shut = true;
  const bool overran = has_unasked_input(fd);
  ::shutdown(fd, SHUT_RDWR);
  return overran;
}

bool HttpEngine::connect_afresh(std::uint64_t id) {
  auto it = running_.find(id);
  if (it == running_.end()) return false;
  Running& entry = *it->second;
  if (!entry.unclean_connection || entry.connected_afresh) return false;
  entry.unclean_connection = false;
  entry.connected_afresh = true;
  // Nothing of the request went out: it goes again from the start.
  curl().multi_remove_handle(multi_, entry.easy.get());
  curl().easy_setopt(entry.easy.get(), CURLOPT_FRESH_CONNECT, 1L);
  entry.error_text[0] = 0;
  entry.moved = entry.window_moved = 0;
  entry.last_progress = entry.window_start = std::chrono::steady_clock::now();
  curl().multi_add_handle(multi_, entry.easy.get());
  return true;
}

void HttpEngine::end_stalled() {
  auto now = std::chrono::steady_clock::now();
  std::vector<std::uint64_t> stalled;
  for (auto& [id, entry] : running_) {
    curl_off_t up = 0, down = 0;
    curl().easy_getinfo(entry->easy.get(), CURLINFO_SIZE_UPLOAD_T, &up);
    curl().easy_getinfo(entry->easy.get(), CURLINFO_SIZE_DOWNLOAD_T, &down);
    const HttpExchange& x = *entry->exchange;
    const bool paused = x.source_paused_ || x.sink_paused_;
    if (up + down != entry->moved || paused) {
      entry->moved = up + down;
      entry->last_progress = now;
    } else if (now - entry->last_progress > entry->stall_limit) {
      std::snprintf(entry->error_text, sizeof entry->error_text, "no data moved for %lld ms",
                    static_cast<long long>(entry->stall_limit.count()));
      stalled.push_back(id);
      continue;
    }
    if (!entry->lowest_rate) continue;
    const auto& rate = *entry->lowest_rate;
    if (paused) {
      entry->window_start = now;
      entry->window_moved = up + down;
    } else if (now - entry->window_start >= rate.window) {
      if (static_cast<std::uint64_t>(up + down - entry->window_moved) < rate.bytes) {
        std::snprintf(entry->error_text, sizeof entry->error_text,
                      "fewer than %llu bytes moved in %lld ms",
                      static_cast<unsigned long long>(rate.bytes),
                      static_cast<long long>(rate.window.count()));
        stalled.push_back(id);
        continue;
      }
      entry->window_start = now;
      entry->window_moved = up + down;
    }
  }
  for (std::uint64_t id : stalled)
    finish(id, HttpExchange::Outcome::failed, CURLE_OPERATION_TIMEDOUT);
}

void HttpEngine::run() {
  for (;;) {
    std::vector<std::pair<std::uint64_t, std::unique_ptr<Running>>> added;
    std::vector<Command> commands;
    {
      std::lock_guard lock(mutex_);
      added.swap(added_);
      commands.swap(commands_);
    }
    for (auto& [id, entry] : added) {
      curl().multi_add_handle(multi_, entry->easy.get());
      running_.emplace(id, std::move(entry));
    }
    for (const Command& c : commands) {
      auto it = running_.find(c.id);
      if (it == running_.end()) continue;
      if (c.cancel)
        finish(c.id, HttpExchange::Outcome::cancelled, CURLE_ABORTED_BY_CALLBACK);
      else {
        it->second->exchange->sink_paused_ = false;
        curl().easy_pause(it->second->easy.get(), CURLPAUSE_CONT);
      }
    }
    int active = 0;
    curl().multi_perform(multi_, &active);
    int queued = 0;
    while (CURLMsg* msg = curl().multi_info_read(multi_, &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      void* id = nullptr;
      curl().easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &id);
      CURLcode result = msg->data.result;
      if (result == CURLE_ABORTED_BY_CALLBACK &&
          connect_afresh(reinterpret_cast<std::uint64_t>(id)))
        continue;
      finish(reinterpret_cast<std::uint64_t>(id),
             result == CURLE_OK ? HttpExchange::Outcome::complete : HttpExchange::Outcome::failed,
             result);
    }
    end_stalled();
    // A paused request body is asked again now and then, in case a wake-up
    // came before it paused.
    int wait_ms = 1000;
    long timeout = -1;
    curl().multi_timeout(multi_, &timeout);
    if (timeout >= 0) wait_ms = static_cast<int>(std::min<long>(timeout, wait_ms));
    curl().multi_poll(multi_, nullptr, 0, wait_ms, nullptr);
    for (auto& [id, entry] : running_) {
      if (entry->exchange->source_paused_) {
        entry->exchange->source_paused_ = false;
        curl().easy_pause(entry->easy.get(), CURLPAUSE_CONT);
      }
    }
  }
}

void HttpEngine::prepare(Running& entry, const HttpSettings& s, HttpExchange& x) {
  CURL* h = entry.easy.get();
  x.kept_body_max_ = s.kept_body_max;
  curl().easy_setopt(h, CURLOPT_ERRORBUFFER, entry.error_text);
  curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(h, CURLOPT_URL, x.url_.c_str());
  curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpExchange::Callbacks::header);
  curl().easy_setopt(h, CURLOPT_HEADERDATA, &x);
  curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpExchange::Callbacks::write);
  curl().easy_setopt(h, CURLOPT_WRITEDATA, &x);

  if (s.user_agent) curl().easy_setopt(h, CURLOPT_USERAGENT, s.user_agent->c_str());
  if (s.connect_limit)
    curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_limit->count()));
  std::optional<std::chrono::milliseconds> limit = s.total_limit;
  if (x.deadline_) {
    // Rounded up: a transfer that ends for its deadline ends at it or after, never a
    // moment before, which the caller would read as some other failure.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*x.deadline_ -
                                                             std::chrono::steady_clock::now());
    left = std::max(left, std::chrono::milliseconds(1));
    limit = limit ? std::min(*limit, left) : left;
  }
  if (limit) curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));
  if (s.max_redirects > 0) {
    x.follows_redirects_ = true;
    curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(h, CURLOPT_MAXREDIRS, s.max_redirects);
    curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (s.receive_buffer) curl().easy_setopt(h, CURLOPT_BUFFERSIZE, s.receive_buffer);
  if (s.send_buffer) curl().easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, s.send_buffer);
  // A kept connection is looked at before it carries a request: one with
  // bytes that no request asked for is closed. Without that look (a libcurl
  // too old for it), nothing is kept.
  const bool keeps =
      s.reuse_connections &&
      curl().easy_setopt(h, CURLOPT_PREREQFUNCTION, &HttpEngine::before_request) == CURLE_OK;
  if (keeps) {
    curl().easy_setopt(h, CURLOPT_PREREQDATA, &entry);
    curl().easy_setopt(h, CURLOPT_SOCKOPTFUNCTION, &HttpEngine::on_socket);
    curl().easy_setopt(h, CURLOPT_CLOSESOCKETFUNCTION, &HttpEngine::on_close_socket);
  } else {
    // A connection of its own, closed when the exchange ends.
    curl().easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
    curl().easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
  }
#ifdef VELMO_TEST_BUILD
  if (!s.extra_ca_file.empty()) curl().easy_setopt(h, CURLOPT_CAINFO, s.extra_ca_file.c_str());
#endif

  // Only what the request names is sent: no Accept of libcurl's own, and no
  // wait for a "100 Continue" the server may never send.
  curl_slist* raw = curl().slist_append(nullptr, "Accept:");
  raw = curl().slist_append(raw, "Expect:");
  for (const auto& line : x.header_lines_) raw = curl().slist_append(raw, line.c_str());
  if (x.fixed_body_ && x.body_type_ && x.method_ != "HEAD")
    raw = curl().slist_append(raw, ("Content-Type: " + *x.body_type_).c_str());
  if (x.bearer_) {
    entry.authorization = "Authorization: Bearer " + *x.bearer_;
    raw = curl().slist_append(raw, entry.authorization.c_str());
  }
  entry.headers.reset(raw);
  curl().easy_setopt(h, CURLOPT_HTTPHEADER, entry.headers.get());

  const std::string& method = x.method_;
  if (method == "HEAD") {
    // A HEAD answer never has a body, whatever its length says; and a body
    // sent with one would only make the peer wait for it.
    curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (x.form_) {
    entry.mime.reset(curl().mime_init(h));
    curl_mimepart* part = curl().mime_addpart(entry.mime.get());
    curl().mime_name(part, x.form_->field.c_str());
    curl().mime_filename(part, x.form_->filename.c_str());
    curl().mime_type(part, x.form_->content_type.c_str());
    curl().mime_data(part, x.form_->bytes.data(), x.form_->bytes.size());
    curl().easy_setopt(h, CURLOPT_MIMEPOST, entry.mime.get());
    if (method != "POST") curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (x.source_) {
    curl().easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl().easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(x.source_length_));
    curl().easy_setopt(h, CURLOPT_READFUNCTION, &HttpExchange::Callbacks::read);
    curl().easy_setopt(h, CURLOPT_READDATA, &x);
    if (method != "PUT") curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (x.fixed_body_) {
    curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(x.fixed_body_->size()));
    curl().easy_setopt(h, CURLOPT_POSTFIELDS, x.fixed_body_->data());
    if (method != "POST") curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method != "GET") {
    // No body, so no Content-Type or Content-Length either.
    curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

void start_on_network_thread(const HttpSettings& settings, std::shared_ptr<HttpExchange> exchange,
                             std::function<void(HttpExchange::Outcome)> done) {
  std::string why;
  if (!curl_library(&why)) return HttpEngine::refuse(*exchange, std::move(why), done);
  HttpEngine::get().start(settings, std::move(exchange), std::move(done));
}

}  // namespace velmo

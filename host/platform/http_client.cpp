#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>

namespace velmo {
namespace {

// A stated length is reserved at once (within reason): growing a large body
// step by step costs more than the transfer itself.
constexpr std::uint64_t BODY_RESERVE_MAX = 64ull << 20;

void curl_init_once() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Optional white space around a field, and the line end libcurl leaves on it.
std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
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
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct MimeDeleter {
  void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

}  // namespace

const std::string* HttpHead::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

std::optional<std::uint64_t> HttpHead::content_length() const {
  const std::string* value = header("content-length");
  if (!value || value->empty() || value->size() > 19 ||
      value->find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoull(*value);
}

void HttpControl::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpControl::wake() {
  std::lock_guard lock(mutex_);
  if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

bool HttpControl::cancelled() {
  std::lock_guard lock(mutex_);
  return cancelled_;
}

void HttpControl::attach(void* multi) {
  std::lock_guard lock(mutex_);
  multi_ = multi;
}

void HttpControl::detach() {
  std::lock_guard lock(mutex_);
  multi_ = nullptr;
}

HttpExchange::HttpExchange(std::string method, std::string url)
    : method_(std::move(method)), url_(std::move(url)) {}

void HttpExchange::add_header(std::string_view name, std::string_view value) {
  header_lines_.push_back(std::string(name) + ": " + std::string(value));
}

void HttpExchange::set_bearer(const std::string& token) {
  bearer_ = token;
}

void HttpExchange::set_body(std::string bytes, std::optional<std::string> content_type) {
  fixed_body_ = std::move(bytes);
  if (content_type) add_header("Content-Type", *content_type);
}

void HttpExchange::set_form(FormFile file) {
  form_ = std::move(file);
}

void HttpExchange::stream_body(std::uint64_t length, std::unique_ptr<BodySource> source) {
  source_length_ = length;
  source_ = std::move(source);
}

void HttpExchange::on_head(std::function<bool(const HttpHead&)> handler) {
  head_handler_ = std::move(handler);
}

void HttpExchange::on_data(std::function<bool(std::string_view)> handler) {
  data_handler_ = std::move(handler);
}

// libcurl's callbacks, each given the exchange.
struct HttpExchange::Callbacks {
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
      if (!x->data_handler_)
        if (auto length = x->head_->content_length())
          x->body_.reserve(static_cast<size_t>(std::min(*length, BODY_RESERVE_MAX)));
      if (x->head_handler_ && !x->head_handler_(*x->head_)) return 0;
      return size * n;
    }
    size_t colon = text.find(':');
    if (colon != std::string_view::npos)
      x->pending_.headers.emplace_back(ascii_lower(trim_blanks(text.substr(0, colon))),
                                       std::string(trim_blanks(text.substr(colon + 1))));
    return size * n;
  }

  static size_t write(char* data, size_t size, size_t n, void* self) {
    auto* x = static_cast<HttpExchange*>(self);
    std::string_view piece(data, size * n);
    if (x->data_handler_) return x->data_handler_(piece) ? size * n : 0;
    x->body_.append(piece);
    return size * n;
  }
};

// Connections and DNS answers kept between the exchanges of one client.
struct HttpClient::Shared {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

HttpClient::HttpClient(HttpSettings settings) : settings_(std::move(settings)) {
  curl_init_once();
  if (!settings_.reuse_connections) return;
  shared_ = std::make_unique<Shared>();
  shared_->handle = curl_share_init();
  if (!shared_->handle) return;
  curl_share_setopt(shared_->handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
  curl_share_setopt(shared_->handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
  curl_share_setopt(shared_->handle, CURLSHOPT_USERDATA, shared_.get());
  curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

HttpClient::~HttpClient() {
  if (shared_ && shared_->handle) curl_share_cleanup(shared_->handle);
}

HttpExchange::Outcome HttpClient::perform(HttpExchange& x) const {
  using Outcome = HttpExchange::Outcome;
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) {
    x.error_ = "could not create an HTTP client";
    return Outcome::failed;
  }
  CURL* h = easy.get();
  char error_text[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_URL, x.url_.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &HttpExchange::Callbacks::header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &HttpExchange::Callbacks::write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &x);

  const HttpSettings& s = settings_;
  if (s.user_agent) curl_easy_setopt(h, CURLOPT_USERAGENT, s.user_agent->c_str());
  if (s.connect_limit)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s.connect_limit->count()));
  std::optional<std::chrono::milliseconds> limit = s.total_limit;
  if (x.deadline_) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        *x.deadline_ - std::chrono::steady_clock::now());
    left = std::max(left, std::chrono::milliseconds(1));
    limit = limit ? std::min(*limit, left) : left;
  }
  if (limit) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(limit->count()));
  if (s.max_redirects > 0) {
    x.follows_redirects_ = true;
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, s.max_redirects);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (s.stall_limit) {
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(s.stall_limit->count()));
  }
  if (s.receive_buffer) curl_easy_setopt(h, CURLOPT_BUFFERSIZE, s.receive_buffer);
  if (s.send_buffer) curl_easy_setopt(h, CURLOPT_UPLOAD_BUFFERSIZE, s.send_buffer);
  if (shared_ && shared_->handle)
    curl_easy_setopt(h, CURLOPT_SHARE, shared_->handle);
  else
    curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
#ifdef VELMO_TEST_BUILD
  if (!s.extra_ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.extra_ca_file.c_str());
#endif

  // Only what the request names is sent: no Accept of libcurl's own, and no
  // wait for a "100 Continue" the server may never send.
  curl_slist* raw = curl_slist_append(nullptr, "Accept:");
  raw = curl_slist_append(raw, "Expect:");
  for (const auto& line : x.header_lines_) raw = curl_slist_append(raw, line.c_str());
  std::string authorization;
  if (x.bearer_) {
    authorization = "Authorization: Bearer " + *x.bearer_;
    raw = curl_slist_append(raw, authorization.c_str());
  }
  std::unique_ptr<curl_slist, ListDeleter> headers(raw);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  std::unique_ptr<curl_mime, MimeDeleter> mime;
  const std::string& method = x.method_;
  if (x.form_) {
    mime.reset(curl_mime_init(h));
    curl_mimepart* part = curl_mime_addpart(mime.get());
    curl_mime_name(part, x.form_->field.c_str());
    curl_mime_filename(part, x.form_->filename.c_str());
    curl_mime_type(part, x.form_->content_type.c_str());
    curl_mime_data(part, x.form_->bytes.data(), x.form_->bytes.size());
    curl_easy_setopt(h, CURLOPT_MIMEPOST, mime.get());
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (x.source_) {
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(x.source_length_));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, &HttpExchange::Callbacks::read);
    curl_easy_setopt(h, CURLOPT_READDATA, &x);
    if (method != "PUT") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (x.fixed_body_) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(x.fixed_body_->size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, x.fixed_body_->data());
    if (method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  } else if (method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
  } else if (method != "GET") {
    // No body, so no Content-Type or Content-Length either.
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  if (!multi) {
    x.error_ = "could not create an HTTP client";
    return Outcome::failed;
  }
  curl_multi_add_handle(multi.get(), h);
  x.control_->attach(multi.get());

  Outcome outcome = Outcome::failed;
  CURLcode result = CURLE_OK;
  bool done = false;
  while (!done) {
    if (x.control_->cancelled()) break;
    int running = 0;
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(multi.get(), &queued)) {
      if (msg->msg != CURLMSG_DONE) continue;
      done = true;
      result = msg->data.result;
      outcome = result == CURLE_OK ? Outcome::complete : Outcome::failed;
    }
    if (done || running == 0) break;
    curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr);
    if (x.source_paused_) {
      // Ask the body again; it pauses once more when it still has nothing.
      x.source_paused_ = false;
      curl_easy_pause(h, CURLPAUSE_CONT);
    }
  }
  x.control_->detach();
  curl_multi_remove_handle(multi.get(), h);
  if (x.control_->cancelled()) outcome = Outcome::cancelled;
  if (!x.head_ && outcome != Outcome::cancelled)
    x.error_ = error_text[0] ? error_text : curl_easy_strerror(result);
  // The request lets go of its body as soon as it ends.
  x.source_.reset();
  return outcome;
}

}  // namespace velmo

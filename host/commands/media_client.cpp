#include "commands/media_client.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "commands/credential_store.hpp"
#include "commands/curl_easy.hpp"
#include "commands/user_agent.hpp"
#include "context/constants.hpp"

namespace velmo {
namespace {

constexpr unsigned long long BODY_RESERVE_MAX = 64ull << 20;

struct Transfer {
  UpstreamResponse response;
  bool head_done = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<Transfer*>(user)->response.body.append(data, size * count);
  return size * count;
}

// Keeps the headers of the last response head only, so interim 1xx heads
// leave nothing behind.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    size_t space = line.find(' ');
    t->response.status = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
    t->response.headers.clear();
  } else if (line == "\r\n" || line == "\n") {
    if (t->response.status >= 200) t->head_done = true;
  } else if (auto field = split_header_line(line)) {
    t->response.headers.push_back(std::move(*field));
    // Growing a large body step by step costs more than the transfer itself;
    // a stated length (within reason) is reserved at once.
    if (t->response.headers.back().first == "content-length") {
      unsigned long long length =
          std::strtoull(t->response.headers.back().second.c_str(), nullptr, 10);
      t->response.body.reserve(static_cast<size_t>(std::min(length, BODY_RESERVE_MAX)));
    }
  }
  return size * count;
}

std::mutex& api_base_mutex() {
  static std::mutex m;
  return m;
}
std::optional<std::string>& api_base_override() {
  static std::optional<std::string> base;
  return base;
}

}  // namespace

// Connections and DNS answers shared by every request of the client.
struct MediaClient::Shared {
  CURLSH* handle = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[data].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[data].unlock();
  }
};

const std::string* UpstreamResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

MediaClient::MediaClient(Settings settings) : settings_(std::move(settings)), shared_(new Shared) {
  curl_init_once();
  // Settings the library refuses leave a client with its defaults.
  if (CURL* probe = curl_easy_init()) {
    bool ok = true;
    if (settings_.user_agent)
      ok = ok &&
           curl_easy_setopt(probe, CURLOPT_USERAGENT, settings_.user_agent->c_str()) == CURLE_OK;
    if (settings_.connect_limit)
      ok = ok && curl_easy_setopt(probe, CURLOPT_CONNECTTIMEOUT_MS,
                                  static_cast<long>(settings_.connect_limit->count())) == CURLE_OK;
    if (settings_.total_limit)
      ok = ok && curl_easy_setopt(probe, CURLOPT_TIMEOUT_MS,
                                  static_cast<long>(settings_.total_limit->count())) == CURLE_OK;
    curl_easy_cleanup(probe);
    if (!ok) settings_ = Settings{};
  }
  shared_->handle = curl_share_init();
  if (shared_->handle) {
    curl_share_setopt(shared_->handle, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(shared_->handle, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(shared_->handle, CURLSHOPT_USERDATA, shared_);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(shared_->handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  }
}

MediaClient::~MediaClient() {
  if (shared_->handle) curl_share_cleanup(shared_->handle);
  delete shared_;
}

std::optional<UpstreamResponse> MediaClient::get(const std::string& url,
                                                 const HeaderList& headers) const {
  CurlEasy curl(curl_easy_init());
  if (!curl) return std::nullopt;
  CURL* c = curl.get();
  Transfer transfer;
  set_exchange(c, url, on_body, &transfer, on_header, &transfer);
  if (shared_->handle) curl_easy_setopt(c, CURLOPT_SHARE, shared_->handle);
  if (settings_.user_agent) curl_easy_setopt(c, CURLOPT_USERAGENT, settings_.user_agent->c_str());
  if (settings_.connect_limit)
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connect_limit->count()));
  if (settings_.total_limit)
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_limit->count()));

  curl_slist* raw = nullptr;
  for (const auto& [name, value] : headers) {
    std::string line = name + ": " + value;
    raw = curl_slist_append(raw, line.c_str());
  }
  CurlHeaderList list(raw);
  if (list) curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());

  CURLcode code = curl_easy_perform(c);
  if (!transfer.head_done) return std::nullopt;
  transfer.response.body_read = code == CURLE_OK;
  if (!transfer.response.body_read) transfer.response.body.clear();
  return std::move(transfer.response);
}

const MediaClient& media_client() {
  // A function-local static: built once even when the first requests arrive together.
  static const MediaClient client(
      MediaClient::Settings{std::string(USER_AGENT), MEDIA_CONNECT_LIMIT, MEDIA_TOTAL_LIMIT});
  return client;
}

std::string media_api_base() {
  std::lock_guard lock(api_base_mutex());
  if (const auto& base = api_base_override()) return *base;
  return channel::API_BASE;
}

void set_media_api_base_for_testing(std::optional<std::string> base) {
  std::lock_guard lock(api_base_mutex());
  api_base_override() = std::move(base);
}

std::optional<std::string> media_token(App& app) {
  return read_token(app);
}

HeaderList upstream_headers(App& app, const std::optional<std::string>& range) {
  HeaderList headers;
  if (auto token = media_token(app)) headers.emplace_back("authorization", "Bearer " + *token);
  if (range) headers.emplace_back("range", *range);
  return headers;
}

bool is_visible_header_text(std::string_view value) {
  for (unsigned char c : value)
    if (c != '\t' && (c < 32 || c > 126)) return false;
  return true;
}

std::string upstream_content_type(const UpstreamResponse& response) {
  const std::string* type = response.header("content-type");
  if (type && is_visible_header_text(*type)) return *type;
  return "application/octet-stream";
}

}  // namespace velmo

#include "request_log.hpp"

#include "util.hpp"

namespace devserver {

namespace {
constexpr std::size_t kMaxEntries = 5000;
// JSON bodies of API requests are kept up to this size; larger ones only count.
constexpr std::size_t kMaxKeptBody = 16 * 1024;

// The request's JSON body when it is an API call's, small, and not a token
// exchange or a sign-in (those carry secrets); else null.
json kept_body(const Request& req) {
  const std::string& path = req.path;
  if (path.rfind("/api/", 0) != 0 || path.rfind("/api/auth/", 0) == 0 ||
      path.rfind("/api/desktop/", 0) == 0)
    return nullptr;
  const std::string& body = req.raw.body();
  if (body.empty() || body.size() > kMaxKeptBody) return nullptr;
  json parsed = json::parse(body, nullptr, false);
  return parsed.is_discarded() ? json() : parsed;
}
}  // namespace

std::string redact_authorization(std::string_view value) {
  if (value.empty()) return {};
  std::size_t space = value.find(' ');
  std::string scheme(value.substr(0, space));
  if (space == std::string_view::npos) return scheme;
  std::string_view secret = value.substr(space + 1);
  return scheme + " sha256:" + to_hex(sha256(secret)).substr(0, 16);
}

void RequestLog::record(const Request& req, int status, const std::optional<std::string>& auth_user,
                        std::optional<int> fault_id) {
  json headers = json::object();
  auto keep = [&](http::field f, const char* name) {
    auto it = req.raw.find(f);
    if (it != req.raw.end()) headers[name] = std::string(it->value());
  };
  if (auto it = req.raw.find(http::field::authorization); it != req.raw.end())
    headers["authorization"] = redact_authorization(it->value());
  keep(http::field::range, "range");
  keep(http::field::content_type, "content-type");
  keep(http::field::content_length, "content-length");
  keep(http::field::user_agent, "user-agent");
  keep(http::field::accept, "accept");
  json entry{{"method", req.method()},
             {"path", req.path},
             {"target", std::string(req.raw.target())},
             {"listener", req.tls ? "https" : "http"},
             {"headers", headers},
             {"bodyBytes", req.raw.body().size()},
             {"body", kept_body(req)},
             {"authUser", auth_user ? json(*auth_user) : json()},
             {"status", status},
             {"fault", fault_id ? json(*fault_id) : json()},
             {"at", now_iso()}};
  std::lock_guard lock(mutex_);
  entry["seq"] = next_seq_++;
  entries_.push_back(std::move(entry));
  if (entries_.size() > kMaxEntries) entries_.pop_front();
}

json RequestLog::list(const std::string& path_prefix) const {
  std::lock_guard lock(mutex_);
  json out = json::array();
  for (const auto& e : entries_)
    if (e["path"].get<std::string>().rfind(path_prefix, 0) == 0) out.push_back(e);
  return out;
}

void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
}

}  // namespace devserver

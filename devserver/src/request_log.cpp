#include "request_log.hpp"

#include "util.hpp"

namespace devserver {

namespace {
constexpr std::size_t kMaxEntries = 5000;
// Bodies are kept for tests to read the fields a client sent; bigger ones only count.
constexpr std::size_t kMaxBodyBytes = 16 * 1024;
constexpr int kMaxBodyDepth = 32;
// The sign-in's routes and token exchange carry codes and verifiers that are never kept.
constexpr std::string_view kTokenExchange = "/api/desktop/token";

bool shallow_enough(std::string_view text) {
  int depth = 0;
  bool in_string = false, escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxBodyDepth) return false;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

// The JSON body of an /api request, or null when it is none, too big or too deep.
json logged_body(const Request& req) {
  if (req.path.rfind("/api/", 0) != 0 || req.path.rfind("/api/auth/", 0) == 0 ||
      req.path == kTokenExchange)
    return nullptr;
  auto type = req.raw.find(http::field::content_type);
  if (type == req.raw.end() || type->value().find("json") == std::string_view::npos) return nullptr;
  const std::string& text = req.raw.body();
  if (text.empty() || text.size() > kMaxBodyBytes || !shallow_enough(text)) return nullptr;
  json parsed = json::parse(text, nullptr, false);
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
             {"body", logged_body(req)},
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

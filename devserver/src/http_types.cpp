#include "http_types.hpp"

#include "util.hpp"

namespace devserver {

std::string Request::header(http::field f) const {
  auto it = raw.find(f);
  return it == raw.end() ? std::string() : std::string(it->value());
}

std::string Request::header(std::string_view name) const {
  auto it = raw.find(name);
  return it == raw.end() ? std::string() : std::string(it->value());
}

std::optional<std::string> Request::q(const std::string& key) const {
  auto it = query.find(key);
  if (it == query.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

json Request::body_json() const {
  if (raw.body().empty()) return json::object();
  json j = json::parse(raw.body(), nullptr, false);
  if (j.is_discarded()) bad_request("The body is not JSON.");
  return j;
}

std::string Request::origin() const {
  std::string host = header(http::field::host);
  bool ok = !host.empty() && host.size() < 256;
  for (char c : host) {
    bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!allowed) ok = false;
  }
  return std::string(tls ? "https://" : "http://") + (ok ? host : "127.0.0.1");
}

void fail(int status, std::string message, std::string code) {
  throw ApiFailure{status, std::move(message), std::move(code)};
}
void bad_request(std::string message) {
  fail(400, std::move(message), "BAD_REQUEST");
}
void not_found(std::string message) {
  fail(404, std::move(message), "NOT_FOUND");
}
void forbidden(std::string message) {
  fail(403, std::move(message), "FORBIDDEN");
}

HttpResponse text_response(int status, std::string body, std::string content_type) {
  HttpResponse res{static_cast<http::status>(status), 11};
  res.set(http::field::server, "velmo-devserver");
  res.set(http::field::content_type, content_type);
  res.set(http::field::cache_control, "no-store");
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

HttpResponse data_response(const json& data, int status) {
  // Written around the data rather than copied into an envelope first: a
  // large workspace's pages run to megabytes.
  return text_response(status, "{\"data\":" + data.dump() + "}", "application/json; charset=utf-8");
}

HttpResponse error_response(int status, const std::string& message, const std::string& code) {
  return text_response(status, json{{"message", message}, {"error", code}}.dump(),
                       "application/json; charset=utf-8");
}

std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  std::size_t pos = 0;
  while (pos <= query.size()) {
    std::size_t amp = query.find('&', pos);
    if (amp == std::string_view::npos) amp = query.size();
    std::string_view piece = query.substr(pos, amp - pos);
    if (!piece.empty()) {
      std::size_t eq = piece.find('=');
      std::string key = percent_decode(piece.substr(0, eq), true);
      std::string value =
          eq == std::string_view::npos ? std::string() : percent_decode(piece.substr(eq + 1), true);
      out[key] = value;
    }
    pos = amp + 1;
  }
  return out;
}

void take_target(Request& req, std::string_view target) {
  auto qpos = target.find('?');
  req.path = std::string(target.substr(0, qpos));
  if (qpos != std::string_view::npos) req.query = parse_query(target.substr(qpos + 1));
}

std::string str_field(const json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || !body[key].is_string())
    bad_request(std::string("\"") + key + "\" must be text.");
  return body[key].get<std::string>();
}

std::optional<std::string> opt_str(const json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || body[key].is_null()) return std::nullopt;
  if (!body[key].is_string()) bad_request(std::string("\"") + key + "\" must be text.");
  return body[key].get<std::string>();
}

}  // namespace devserver

#include "commands/media/media_client.hpp"

#include "commands/auth/credential_store.hpp"
#include "commands/auth/service.hpp"
#include "commands/media/account_media.hpp"
#include "platform/text.hpp"

namespace velmo {

const std::string* UpstreamResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

const HttpClient& media_client() {
  // A function-local static: built once even when the first requests arrive together.
  static const HttpClient client([] {
    HttpSettings settings;
    settings.user_agent = USER_AGENT;
    settings.connect_limit = MEDIA_CONNECT_LIMIT;
    settings.total_limit = MEDIA_TOTAL_LIMIT;
    settings.reuse_connections = true;
    return settings;
  }());
  return client;
}

std::optional<std::uint64_t> declared_body_length(const UpstreamResponse& response) {
  if (const std::string* length = response.header("content-length")) return parse_decimal(*length);
  const std::string* range = response.header("content-range");
  if (response.status != 206 || !range) return std::nullopt;
  // "bytes FIRST-LAST/TOTAL"
  std::string_view text = *range;
  if (text.substr(0, 6) != "bytes ") return std::nullopt;
  text.remove_prefix(6);
  size_t dash = text.find('-'), slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  auto first = parse_decimal(text.substr(0, dash));
  auto last = parse_decimal(text.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  return *last - *first + 1;
}

bool body_whole(const UpstreamResponse& response) {
  if (!response.body_read) return false;
  auto length = declared_body_length(response);
  return !length || *length == response.body.size();
}

Task<std::optional<UpstreamResponse>> media_get(
    App& app, std::string media_path, HeaderList headers,
    std::optional<std::chrono::steady_clock::time_point> deadline) {
  const std::uint64_t epoch = media_account_epoch(app);
  auto exchange = std::make_shared<HttpExchange>("GET", service_config(app).api_base + media_path);
  if (deadline) exchange->stop_at(*deadline);
  for (const auto& [name, value] : headers) exchange->add_header(name, value);
  HttpExchange::Outcome outcome = co_await media_client().send(exchange);
  if (!exchange->head()) co_return std::nullopt;
  UpstreamResponse response;
  response.status = static_cast<int>(exchange->head()->status);
  response.headers = exchange->head()->headers;
  response.body_read = outcome == HttpExchange::Outcome::complete;
  response.account_epoch = epoch;
  if (response.body_read) response.body = std::move(exchange->body());
  co_return response;
}

Task<HeaderList> upstream_headers(App& app, std::optional<std::string> range) {
  HeaderList headers;
  if (auto token = co_await read_token(app))
    headers.emplace_back("authorization", "Bearer " + *token);
  if (range) headers.emplace_back("range", *range);
  co_return headers;
}

std::string upstream_content_type(const UpstreamResponse& response) {
  const std::string* type = response.header("content-type");
  if (type && is_visible_ascii(*type)) return *type;
  return "application/octet-stream";
}

}  // namespace velmo

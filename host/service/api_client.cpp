#include "service/api_client.hpp"

#include "service/service.hpp"

namespace velmo {

Task<ApiResult> send_api_call(App& app, std::shared_ptr<HttpExchange> exchange) {
  HttpSettings settings;
  settings.user_agent = USER_AGENT;
  settings.total_limit = service_config(app).api_timeout;
  HttpClient client(std::move(settings));
  HttpExchange::Outcome outcome = co_await client.send(exchange);
  if (!exchange->head()) co_return ApiResult{std::nullopt, exchange->error()};
  ApiResponse response;
  response.status = static_cast<std::uint16_t>(exchange->head()->status);
  response.body_complete = outcome == HttpExchange::Outcome::complete;
  response.body_too_large = exchange->body_too_large();
  if (response.body_complete) response.body = std::move(exchange->body());
  co_return ApiResult{std::move(response), {}};
}

HttpExchange& accept_json(HttpExchange& exchange) {
  exchange.add_header("Accept", "application/json");
  return exchange;
}

}  // namespace velmo

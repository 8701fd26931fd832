#include "commands/auth/api_client.hpp"

#include "commands/auth/service.hpp"

namespace velmo {

ApiResult send_api_call(App& app, HttpExchange& exchange) {
  HttpSettings settings;
  settings.user_agent = USER_AGENT;
  settings.total_limit = service_config(app).api_timeout;
  HttpClient client(std::move(settings));
  HttpExchange::Outcome outcome = client.perform(exchange);
  if (!exchange.head()) return {std::nullopt, exchange.error()};
  ApiResponse response;
  response.status = static_cast<std::uint16_t>(exchange.head()->status);
  response.body_complete = outcome == HttpExchange::Outcome::complete;
  if (response.body_complete) response.body = std::move(exchange.body());
  return {std::move(response), {}};
}

HttpExchange& accept_json(HttpExchange& exchange) {
  exchange.add_header("Accept", "application/json");
  return exchange;
}

}  // namespace velmo

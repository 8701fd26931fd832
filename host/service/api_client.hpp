#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "framework/http_client.hpp"
#include "framework/runtime.hpp"

namespace velmo {

class App;

// What one API call got: the response, once its head arrived, or the HTTP
// client's description of why none came.
struct ApiResponse {
  std::uint16_t status = 0;
  std::string body;             // the raw bytes; empty when reading them failed
  bool body_complete = false;   // false when the body broke off or ran out of time
  bool body_too_large = false;  // the body was longer than an answer is kept
};
struct ApiResult {
  std::optional<ApiResponse> response;
  std::string error;
};

// Sends one call on a new API client: the program's user agent, the
// service's whole-request limit, no connection kept for later calls.
Task<ApiResult> send_api_call(App& app, std::shared_ptr<HttpExchange> exchange);

// Adds Accept: application/json (only the API proxy commands ask for it).
HttpExchange& accept_json(HttpExchange& exchange);

}  // namespace velmo

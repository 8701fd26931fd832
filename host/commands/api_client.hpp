#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmo {

// How long one whole request of the API client may take, connecting included.
inline constexpr std::chrono::seconds API_TIMEOUT{20};

// One file in a multipart form.
struct FormFile {
  std::string field;
  std::string filename;
  std::string content_type;
  std::string bytes;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  // Sent as "Authorization: Bearer <token>"; kept out of every text the client produces.
  std::optional<std::string> bearer_token;
  std::optional<std::string> json_body;  // with Content-Type application/json
  std::optional<FormFile> form;          // multipart/form-data with this one part
};

struct HttpResponse {
  std::uint16_t status = 0;
  std::string body;            // the raw bytes; empty when reading them failed
  bool body_complete = false;  // false when the body broke off or ran out of time
};

// Either a response (its head arrived) or the client's description of why none came.
struct HttpResult {
  std::optional<HttpResponse> response;
  std::string error;
};

// A client for one call: sends the program's User-Agent and gives up on the
// whole request after API_TIMEOUT. Connections are never reused across calls.
class ApiClient {
 public:
  ApiClient(std::optional<std::string> user_agent, std::optional<std::chrono::milliseconds> limit)
      : user_agent_(std::move(user_agent)), limit_(limit) {}

  // Blocks until the answer is read or the call fails. `abandon_at` ends the
  // call early at that moment (as if the limit had passed).
  HttpResult send(const HttpRequest& request,
                  std::optional<std::chrono::steady_clock::time_point> abandon_at = {}) const;

 private:
  std::optional<std::string> user_agent_;
  std::optional<std::chrono::milliseconds> limit_;
};

// A new client with USER_AGENT and API_TIMEOUT.
ApiClient api_client();

// Adds Accept: application/json (only the API proxy commands ask for it).
HttpRequest& accept_json(HttpRequest& request);

}  // namespace velmo

namespace velmo {

// Test seam: a shorter whole-request limit for api_client(); nullopt restores API_TIMEOUT.
void override_api_timeout_for_testing(std::optional<std::chrono::milliseconds> limit);

}  // namespace velmo

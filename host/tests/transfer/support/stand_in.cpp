#include "support/stand_in.hpp"

#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/plain_http.hpp"

namespace velmo::transfer::testing {
StandIn::StandIn() : process_({"--https-port", "0"}) {}

HttpAnswer StandIn::request(const std::string& method, const std::string& path,
                            const std::string& body, const std::string& token,
                            const std::string& content_type) {
  std::vector<std::string> headers;
  if (!token.empty()) headers.push_back("Authorization: Bearer " + token);
  if (!body.empty()) headers.push_back("Content-Type: " + content_type);
  std::optional<std::string> sent;
  if (!body.empty() || method == "POST") sent = body;
  velmo::testing::PlainExchange got =
      velmo::testing::plain_exchange(method, origin() + path, sent, headers, 0);
  return {got.status, std::move(got.body)};
}

nlohmann::json StandIn::data(const std::string& method, const std::string& path,
                             const nlohmann::json& body, const std::string& token) {
  HttpAnswer answer = request(method, path, body.is_null() ? "" : body.dump(), token);
  auto parsed = nlohmann::json::parse(answer.body);
  if (answer.status < 200 || answer.status > 299)
    throw std::runtime_error(method + " " + path + ": " + answer.body);
  return parsed.contains("data") ? parsed["data"] : parsed;
}

std::string StandIn::sign_in() {
  return data("POST", "/_control/sign-in", {{"email", "ana@velmo.test"}})["token"];
}

int StandIn::fault(const nlohmann::json& spec) {
  return data("POST", "/_control/faults", spec)["id"];
}

}  // namespace velmo::transfer::testing

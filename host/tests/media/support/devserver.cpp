#include "devserver.hpp"

#include <optional>
#include <stdexcept>

#include "tests/support/plain_http.hpp"

namespace velmo::testing {
namespace {

nlohmann::json data_of(const PlainResponse& r, const std::string& what) {
  if (r.status < 200 || r.status > 299)
    throw std::runtime_error(what + ": " + std::to_string(r.status) + " " + r.body);
  return nlohmann::json::parse(r.body).at("data");
}

}  // namespace

PlainResponse plain_request(const std::string& method, const std::string& url,
                            const std::string& body, const std::vector<std::string>& headers) {
  std::vector<std::string> lines = headers;
  lines.push_back("Expect:");
  std::optional<std::string> sent;
  if (method != "GET" && method != "DELETE") sent = body;
  PlainExchange got = plain_exchange(method, url, sent, lines, 60);
  return {got.status, std::move(got.body)};
}

bool Devserver::available() {
  return StandInProcess::available();
}

Devserver::Devserver() : process_(std::make_unique<StandInProcess>()) {}

Devserver::~Devserver() = default;

std::string Devserver::origin() const {
  return "http://127.0.0.1:" + std::to_string(process_->port());
}
std::string Devserver::api_base() const {
  return origin() + "/api";
}

void Devserver::control(const std::string& method, const std::string& path,
                        const nlohmann::json& body) {
  data_of(plain_request(method, origin() + path, body.is_null() ? "" : body.dump(),
                        {"Content-Type: application/json"}),
          path);
}

std::string Devserver::sign_in(const std::string& email) {
  auto r =
      plain_request("POST", origin() + "/_control/sign-in", nlohmann::json{{"email", email}}.dump(),
                    {"Content-Type: application/json"});
  return data_of(r, "sign-in").at("token").get<std::string>();
}

std::string Devserver::upload(const std::string& token, const std::string& name,
                              const std::string& bytes) {
  const std::string chat = api_base() + "/workspaces/ws-harbour/chat";
  const std::vector<std::string> auth{"Authorization: Bearer " + token,
                                      "Content-Type: application/json"};
  auto started =
      data_of(plain_request("POST", chat + "/channels/c-general/uploads",
                            nlohmann::json{{"name", name}, {"size", bytes.size()}}.dump(), auth),
              "upload");
  const std::string upload_token = started.at("token").get<std::string>();
  data_of(
      plain_request("PUT", chat + "/uploads/" + upload_token, bytes,
                    {"Authorization: Bearer " + token, "Content-Type: application/octet-stream"}),
      "upload body");
  auto message = data_of(plain_request("POST", chat + "/channels/c-general/uploads/complete",
                                       nlohmann::json{{"token", upload_token}}.dump(), auth),
                         "upload complete");
  return "/workspaces/ws-harbour/chat/messages/" + message.at("id").get<std::string>() + "/file";
}

nlohmann::json Devserver::requests(const std::string& prefix) {
  return data_of(plain_request("GET", origin() + "/_control/requests?prefix=" + prefix), "log");
}

void Devserver::clear_requests() {
  plain_request("DELETE", origin() + "/_control/requests");
}

void Devserver::add_fault(const nlohmann::json& fault) {
  control("POST", "/_control/faults", fault);
}

void Devserver::clear_faults() {
  plain_request("DELETE", origin() + "/_control/faults");
}

std::string patterned_bytes(std::size_t length) {
  std::string bytes(length, '\0');
  // Every 4-byte word differs from its neighbours, so an offset error shows.
  for (std::size_t i = 0; i < length; ++i)
    bytes[i] = static_cast<char>((i * 2654435761u >> 13) ^ (i >> 8));
  return bytes;
}

}  // namespace velmo::testing

#include "devserver.hpp"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

namespace velmo::testing {
namespace {

size_t collect(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

nlohmann::json data_of(const PlainResponse& r, const std::string& what) {
  if (r.status < 200 || r.status > 299)
    throw std::runtime_error(what + ": " + std::to_string(r.status) + " " + r.body);
  return nlohmann::json::parse(r.body).at("data");
}

}  // namespace

PlainResponse plain_request(const std::string& method, const std::string& url,
                            const std::string& body, const std::vector<std::string>& headers) {
  PlainResponse out;
  CURL* c = curl_easy_init();
  curl_slist* list = nullptr;
  for (const auto& h : headers) list = curl_slist_append(list, h.c_str());
  list = curl_slist_append(list, "Expect:");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &out.body);
  if (method != "GET" && method != "DELETE") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  if (curl_easy_perform(c) == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  curl_slist_free_all(list);
  curl_easy_cleanup(c);
  return out;
}

bool Devserver::available() {
#ifdef VELMO_DEVSERVER
  return access(VELMO_DEVSERVER, X_OK) == 0;
#else
  return false;
#endif
}

Devserver::Devserver() {
#ifdef VELMO_DEVSERVER
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(VELMO_DEVSERVER, VELMO_DEVSERVER, "--port", "0", "--seed", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  FILE* stream = fdopen(out[0], "r");
  char line[256] = {0};
  if (!stream || !fgets(line, sizeof line, stream))
    throw std::runtime_error("the stand-in did not start");
  std::string text = line;
  auto colon = text.rfind(':');
  port_ = static_cast<std::uint16_t>(std::stoi(text.substr(colon + 1)));
  // The rest of its output is not needed; a closed pipe would only stop its prints.
  std::thread([stream] {
    char sink[256];
    while (fgets(sink, sizeof sink, stream)) {
    }
    fclose(stream);
  }).detach();
#else
  throw std::runtime_error("the stand-in is not part of this build");
#endif
}

Devserver::~Devserver() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

std::string Devserver::origin() const {
  return "http://127.0.0.1:" + std::to_string(port_);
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

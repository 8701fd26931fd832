#include "support/stand_in.hpp"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace velmo::transfer::testing {
namespace {

std::size_t collect(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

int port_of(const std::string& line) {
  return std::stoi(line.substr(line.rfind(':') + 1));
}

}  // namespace

StandIn::StandIn() {
#ifndef VELMO_DEVSERVER
  throw std::runtime_error("the stand-in is not part of this build");
#else
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    ::execl(VELMO_DEVSERVER, VELMO_DEVSERVER, "--port", "0", "--https-port", "0", "--seed",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  char buf[256];
  for (int i = 0; i < 2 && std::fgets(buf, sizeof buf, lines); ++i) {
    std::string line(buf);
    if (line.rfind("listening on", 0) == 0) port_ = port_of(line);
    if (line.rfind("https listening on", 0) == 0) https_port_ = port_of(line);
  }
  std::fclose(lines);
  if (!port_ || !https_port_) throw std::runtime_error("the stand-in did not start");
#endif
}

StandIn::~StandIn() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

HttpAnswer StandIn::request(const std::string& method, const std::string& path,
                            const std::string& body, const std::string& token,
                            const std::string& content_type) {
  CURL* h = curl_easy_init();
  HttpAnswer answer;
  curl_slist* headers = nullptr;
  if (!token.empty())
    headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
  if (!body.empty())
    headers = curl_slist_append(headers, ("Content-Type: " + content_type).c_str());
  std::string url = origin() + path;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (!body.empty() || method == "POST") {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &answer.body);
  curl_easy_perform(h);
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  return answer;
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

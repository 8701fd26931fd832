#pragma once

#include <nlohmann/json.hpp>

#include <sys/types.h>
#include <string>

namespace velmo::transfer::testing {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// The service stand-in, started for one test on free ports.
class StandIn {
 public:
  StandIn();
  ~StandIn();
  StandIn(const StandIn&) = delete;
  StandIn& operator=(const StandIn&) = delete;

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string api_base() const { return origin() + "/api"; }
  int https_port() const { return https_port_; }

  // A plain request to the stand-in; `token` goes as the bearer.
  HttpAnswer request(const std::string& method, const std::string& path,
                     const std::string& body = "", const std::string& token = "",
                     const std::string& content_type = "application/json");
  nlohmann::json data(const std::string& method, const std::string& path,
                      const nlohmann::json& body = nullptr, const std::string& token = "");
  // Signs ana in and answers her token.
  std::string sign_in();
  // Scripts a fault; answers its id.
  int fault(const nlohmann::json& spec);

 private:
  pid_t pid_ = -1;
  int port_ = 0, https_port_ = 0;
};

}  // namespace velmo::transfer::testing

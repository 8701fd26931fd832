#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "tests/support/stand_in_process.hpp"

namespace velmo::transfer::testing {

struct HttpAnswer {
  long status = 0;
  std::string body;
};

// The service stand-in, started for one test on free ports.
class StandIn {
 public:
  StandIn();

  std::string origin() const { return "http://127.0.0.1:" + std::to_string(process_.port()); }
  std::string api_base() const { return origin() + "/api"; }
  int https_port() const { return process_.https_port(); }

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
  velmo::testing::StandInProcess process_;
};

}  // namespace velmo::transfer::testing

// What the server was asked, for tests to read back. The bearer token itself is
// never kept: only a fingerprint and the user it named.
#pragma once

#include "http_types.hpp"

#include <deque>
#include <mutex>

namespace devserver {

class RequestLog {
 public:
  void record(const Request& req, int status, const std::optional<std::string>& auth_user,
              std::optional<int> fault_id);
  nlohmann::json list(const std::string& path_prefix) const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::deque<nlohmann::json> entries_;
  long long next_seq_ = 1;
};

// "Bearer sha256:<16 hex>" for a bearer header; other schemes keep only their name.
std::string redact_authorization(std::string_view value);

}  // namespace devserver

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/stand_in_process.hpp"

namespace velmo::testing {

// A plain HTTP exchange for tests (libcurl, no limits beyond 60 s).
struct PlainResponse {
  long status = 0;
  std::string body;
};
PlainResponse plain_request(const std::string& method, const std::string& url,
                            const std::string& body = {},
                            const std::vector<std::string>& headers = {});

// The service stand-in, started on a free loopback port with the demo seed
// and stopped when this goes away.
class Devserver {
 public:
  Devserver();
  ~Devserver();
  Devserver(const Devserver&) = delete;
  Devserver& operator=(const Devserver&) = delete;

  static bool available();

  std::string origin() const;    // "http://127.0.0.1:PORT"
  std::string api_base() const;  // origin + "/api"

  // A token of the user with this address.
  std::string sign_in(const std::string& email);
  // Posts `bytes` as a file message in the demo workspace's general channel;
  // answers the media path of the file.
  std::string upload(const std::string& token, const std::string& name, const std::string& bytes);

  nlohmann::json requests(const std::string& prefix);
  void clear_requests();
  void add_fault(const nlohmann::json& fault);
  void clear_faults();
  void control(const std::string& method, const std::string& path, const nlohmann::json& body);

 private:
  std::unique_ptr<StandInProcess> process_;
};

// Bytes of the given length in a pattern that makes misplaced ranges show.
std::string patterned_bytes(std::size_t length);

}  // namespace velmo::testing

#pragma once

#include <optional>
#include <string>
#include <vector>

namespace velmo::testing {

// What a plain test request got back: the status (0 when the exchange
// failed), the body and the redirect target, if any.
struct PlainExchange {
  long status = 0;
  std::string body;
  std::string location;
};

// One HTTP exchange for test set-up and checks (libcurl). Sends exactly the
// given header lines, and `body` when there is one; follows no redirects.
// `timeout_s` 0: no limit.
PlainExchange plain_exchange(const std::string& method, const std::string& url,
                             const std::optional<std::string>& body,
                             const std::vector<std::string>& headers, long timeout_s);

}  // namespace velmo::testing

#pragma once

#include <string_view>

#include "framework/http_client.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

// The settings of a new HTTP client for one transfer: the program's user
// agent, 20 s to connect, no limit on the whole request, no connection kept.
HttpSettings transfer_client(App& app);

// Only an exact, lower-case "https://" prefix names a place a file may go.
inline bool starts_with_https(std::string_view url) {
  return url.substr(0, 8) == "https://";
}

}  // namespace velmo::transfer

#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace velmo {

// The one-time state value of the pending browser sign-in, if any.
struct AuthFlow {
  std::mutex mutex;
  std::optional<std::string> pending;
};

}  // namespace velmo

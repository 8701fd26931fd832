#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace velmo {

// The one-time state value of the pending browser sign-in, if any, and how
// many flows still have their task (and listener) running.
struct AuthFlow {
  std::mutex mutex;
  std::optional<std::string> pending;
  int running_tasks = 0;
};

}  // namespace velmo

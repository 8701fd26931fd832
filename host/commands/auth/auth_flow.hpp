#pragma once

#include <functional>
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
  // Closes the pending flow's listener at once, so a flow that was replaced
  // or cancelled lets its thread and port go instead of waiting out its time.
  std::function<void()> stop_pending;

  // Call with the lock held: the pending flow is over.
  void end_pending() {
    pending.reset();
    if (stop_pending) stop_pending();
    stop_pending = nullptr;
  }
};

}  // namespace velmo

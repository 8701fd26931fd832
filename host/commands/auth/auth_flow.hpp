#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace velmo {

// Flows called off (cancelled or replaced) whose listeners still answer
// their own callback, with the called-off page, until it comes or their
// time is up. Beyond these the oldest listener is closed: a page that
// starts sign-ins without end holds no more ports than this.
inline constexpr std::size_t MOST_CALLED_OFF_LISTENING = 8;

// The one-time state value of the pending browser sign-in, if any, and how
// many flows still have their task (and listener) running.
struct AuthFlow {
  std::mutex mutex;
  std::optional<std::string> pending;
  int running_tasks = 0;
  // Closes the pending flow's listener.
  std::function<void()> stop_pending;
  // The called-off flows still listening, oldest first: state and closer.
  std::deque<std::pair<std::string, std::function<void()>>> called_off;

  // Call with the lock held: the pending flow is over. It goes on listening
  // among the called-off flows.
  void end_pending() {
    if (pending && stop_pending) {
      called_off.emplace_back(*pending, std::move(stop_pending));
      if (called_off.size() > MOST_CALLED_OFF_LISTENING) {
        called_off.front().second();
        called_off.pop_front();
      }
    }
    pending.reset();
    stop_pending = nullptr;
  }

  // Call with the lock held: the flow with this state has ended, its
  // listener with it. True when it was the pending flow.
  bool end_flow(const std::string& state) {
    if (pending && *pending == state) {
      pending.reset();
      stop_pending = nullptr;
      return true;
    }
    std::erase_if(called_off, [&](const auto& flow) { return flow.first == state; });
    return false;
  }
};

}  // namespace velmo

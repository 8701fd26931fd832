#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "os/app.hpp"

namespace velmo {

// Whether the program file is to start again, in this process, once the
// event loop has ended (an update put a new one in place).
class RestartAfterQuit {
 public:
  void ask() { asked_.store(true); }
  bool asked() const { return asked_.load(); }

 private:
  std::atomic<bool> asked_{false};
};

// What the command families end when the program quits (the downloads in
// flight, say), each registered at start-up; run once quitting starts, in
// the order they were added.
class QuitHooks {
 public:
  void add(std::function<void()> hook);
  void run();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> hooks_;
};

// "Quit Velmo": what the families registered ends (downloads in flight stop
// and let go of their part files), then the event loop ends and the process
// exits with 0. Waits for no transfer.
void quit_velmo(App& app);

// The same quit, after which the program file starts again in this process
// (see RestartAfterQuit), without the message links of its first start.
void restart_velmo(App& app);

}  // namespace velmo

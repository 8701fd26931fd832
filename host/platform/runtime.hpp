#pragma once

#include <boost/asio/any_io_executor.hpp>

#include <functional>

namespace velmo {

// The process-wide asynchronous runtime, created on first use: one worker
// per processor for asynchronous work (timers, sockets, coroutines), and
// pools for work that blocks: command tasks (network I/O) and file work.
class Runtime {
 public:
  static Runtime& get();

  boost::asio::any_io_executor executor();
  // A command or media task; it may block on network I/O.
  void spawn(std::function<void()> task);
  // File-system work.
  void spawn_blocking(std::function<void()> work);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  Runtime();
  ~Runtime();
  struct Impl;
  Impl* impl_;
};

}  // namespace velmo

#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace velmo {

// A coroutine of the runtime answering T.
//
// GCC 12 destroys a lambda that is a temporary of a co_await expression (or
// a prvalue argument of a coroutine) twice when it captures by value: name
// such a lambda first, then await.
template <typename T>
using Task = boost::asio::awaitable<T>;

// The process-wide asynchronous runtime, created on first use: one worker
// per processor runs the command bodies, the media requests and the
// background downloads as coroutines, which never wait on a worker for I/O
// (the network has its own thread, see framework/http_client); a small pool of
// its own takes the file work that blocks. Both pools are fixed in size.
class Runtime {
 public:
  static Runtime& get();

  // The command pool.
  boost::asio::any_io_executor executor();
  // The pool for blocking file work.
  boost::asio::any_io_executor blocking_executor();
  std::size_t workers() const;
  std::size_t blocking_workers() const;

  // Runs `task` on the command pool.
  void spawn(std::function<void()> task);
  // Runs file work on the blocking pool, without waiting for it.
  void spawn_blocking(std::function<void()> work);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

 private:
  Runtime();
  ~Runtime();
  struct Impl;
  Impl* impl_;
};

// Ends a coroutine's wait from any thread: it goes on with `value`, on its
// own executor. For the initiations of asynchronous operations.
template <typename Handler, typename... Values>
void resume_with(std::shared_ptr<Handler> handler, Values... values) {
  auto executor = boost::asio::get_associated_executor(*handler);
  boost::asio::post(executor, [handler, values...]() mutable { (*handler)(std::move(values)...); });
}

// Runs `work` on the blocking pool; the awaiting coroutine goes on with its
// result (or its exception) on its own executor.
template <typename F>
Task<std::invoke_result_t<F>> on_blocking_pool(F work) {
  std::optional<std::invoke_result_t<F>> result;
  std::exception_ptr error;
  co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
      [&](auto handler) {
        auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
        Runtime::get().spawn_blocking([&result, &error, &work, waiting] {
          try {
            result.emplace(work());
          } catch (...) {
            error = std::current_exception();
          }
          resume_with(waiting);
        });
      },
      boost::asio::use_awaitable);
  if (error) std::rethrow_exception(error);
  co_return std::move(*result);
}

// Starts a coroutine on the command pool that nobody waits for.
inline void spawn_detached(Task<void> task) {
  boost::asio::co_spawn(Runtime::get().executor(), std::move(task), boost::asio::detached);
}

}  // namespace velmo

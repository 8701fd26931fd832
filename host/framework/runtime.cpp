#include "framework/runtime.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <algorithm>
#include <thread>

namespace velmo {
namespace {

// File work is short (a cache file, a piece of a download); a few threads
// keep a slow disk from holding up the rest.
constexpr std::size_t BLOCKING_WORKERS = 4;

std::size_t command_workers() {
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

struct Runtime::Impl {
  boost::asio::thread_pool commands{command_workers()};
  boost::asio::thread_pool files{BLOCKING_WORKERS};
};

Runtime& Runtime::get() {
  // Never destroyed: tasks may still run while the process exits.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

Runtime::Runtime() : impl_(new Impl) {}

Runtime::~Runtime() = default;

boost::asio::any_io_executor Runtime::executor() {
  return impl_->commands.get_executor();
}

boost::asio::any_io_executor Runtime::blocking_executor() {
  return impl_->files.get_executor();
}

std::size_t Runtime::workers() const {
  return command_workers();
}

std::size_t Runtime::blocking_workers() const {
  return BLOCKING_WORKERS;
}

void Runtime::spawn(std::function<void()> task) {
  boost::asio::post(impl_->commands, std::move(task));
}

void Runtime::spawn_blocking(std::function<void()> work) {
  boost::asio::post(impl_->files, std::move(work));
}

}  // namespace velmo

#include "platform/runtime.hpp"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace velmo {
namespace {

// Threads are made on demand and kept while work keeps coming, so a task
// that blocks never stalls the others behind it.
class ElasticPool {
 public:
  explicit ElasticPool(size_t keep_idle) : keep_idle_(keep_idle) {}

  void submit(std::function<void()> job) {
    std::unique_lock lock(mutex_);
    queue_.push_back(std::move(job));
    if (idle_ > 0) {
      cv_.notify_one();
      return;
    }
    ++threads_;
    std::thread([this] { work(); }).detach();
  }

 private:
  void work() {
    std::unique_lock lock(mutex_);
    while (true) {
      if (queue_.empty()) {
        ++idle_;
        bool woke =
            cv_.wait_for(lock, std::chrono::seconds(30), [this] { return !queue_.empty(); });
        --idle_;
        if (!woke && threads_ > keep_idle_) {
          --threads_;
          return;
        }
        continue;
      }
      auto job = std::move(queue_.front());
      queue_.pop_front();
      lock.unlock();
      job();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> queue_;
  size_t idle_ = 0, threads_ = 0;
  const size_t keep_idle_;
};

}  // namespace

struct Runtime::Impl {
  boost::asio::io_context io;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> guard{io.get_executor()};
  std::vector<std::thread> workers;
  ElasticPool tasks{4};
  ElasticPool blocking{2};
};

Runtime& Runtime::get() {
  // Never destroyed: tasks may still run while the process exits.
  static Runtime* runtime = new Runtime();
  return *runtime;
}

Runtime::Runtime() : impl_(new Impl) {
  unsigned n = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < n; ++i)
    impl_->workers.emplace_back([io = &impl_->io] { io->run(); }).detach();
}

Runtime::~Runtime() = default;

boost::asio::any_io_executor Runtime::executor() {
  return impl_->io.get_executor();
}
void Runtime::spawn(std::function<void()> task) {
  impl_->tasks.submit(std::move(task));
}
void Runtime::spawn_blocking(std::function<void()> work) {
  impl_->blocking.submit(std::move(work));
}

}  // namespace velmo

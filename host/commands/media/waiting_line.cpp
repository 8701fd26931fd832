#include "commands/media/waiting_line.hpp"

#include <utility>

namespace velmo {
namespace {

void call_all(LineResumes& resumes, bool granted) {
  for (auto& resume : resumes) resume(granted);
}

}  // namespace

Task<bool> wait_in_line(std::shared_ptr<void> owner, std::mutex& mutex,
                        std::shared_ptr<LineWaiter> waiter, std::shared_ptr<RequestLife> life,
                        LineRules rules) {
  if (life && life->gone()) co_return false;
  std::uint64_t gone_id = 0;
  // Nothing of this frame may be touched once a resume is called: the
  // coroutine may already run on another thread.
  auto initiation = [&](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    waiter->resume = [waiting](bool granted) { resume_with(waiting, granted); };
    if (life) {
      std::weak_ptr<LineWaiter> weak = waiter;
      gone_id = life->on_gone([owner, &mutex, weak, drop = rules.drop] {
        auto gone = weak.lock();
        if (!gone) return;
        std::function<void(bool)> left;
        LineResumes granted;
        {
          std::lock_guard lock(mutex);
          gone->gone = true;
          if (!drop(gone, granted)) return;
          left = std::move(gone->resume);
        }
        left(false);
        call_all(granted, true);
      });
    }
    std::function<void(bool)> refused;
    LineResumes granted;
    {
      std::lock_guard lock(mutex);
      if (waiter->gone)
        refused = std::move(waiter->resume);
      else
        rules.join(granted);
    }
    if (refused) refused(false);
    call_all(granted, true);
  };
  const bool granted =
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
          initiation, boost::asio::use_awaitable);
  if (life) life->forget(gone_id);
  co_return granted;
}

}  // namespace velmo

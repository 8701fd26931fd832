#include "commands/media/file_turns.hpp"

#include <algorithm>

namespace velmo {

Task<std::unique_ptr<MediaFileTurns::Turn>> MediaFileTurns::enter(
    std::string media_path, std::shared_ptr<RequestLife> life) {
  if (life && life->gone()) co_return nullptr;
  auto self = shared_from_this();
  auto waiter = std::make_shared<Waiter>();
  waiter->path = media_path;
  std::uint64_t gone_id = 0;
  auto initiation = [&](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    std::function<void(bool)> resume = [waiting](bool entered) { resume_with(waiting, entered); };
    bool entered = false;
    {
      std::lock_guard lock(mutex_);
      if (busy_.insert(media_path).second) {
        entered = true;
      } else {
        waiter->resume = std::move(resume);
        waiters_.push_back(waiter);
      }
    }
    if (entered) return resume(true);
    if (!life) return;
    std::weak_ptr<Waiter> weak = waiter;
    gone_id = life->on_gone([self, weak] {
      std::function<void(bool)> left;
      {
        std::lock_guard lock(self->mutex_);
        auto it = std::find(self->waiters_.begin(), self->waiters_.end(), weak.lock());
        if (it == self->waiters_.end()) return;
        left = std::move((*it)->resume);
        self->waiters_.erase(it);
      }
      left(false);
    });
  };
  const bool entered =
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
          initiation, boost::asio::use_awaitable);
  if (life) life->forget(gone_id);
  if (!entered) co_return nullptr;
  co_return std::make_unique<Turn>(std::move(self), std::move(media_path));
}

void MediaFileTurns::leave(const std::string& media_path) {
  std::function<void(bool)> next;
  {
    std::lock_guard lock(mutex_);
    // The turn passes straight to the first waiter for the same file.
    auto it = std::find_if(waiters_.begin(), waiters_.end(),
                           [&](const auto& w) { return w->path == media_path; });
    if (it == waiters_.end()) {
      busy_.erase(media_path);
    } else {
      next = std::move((*it)->resume);
      waiters_.erase(it);
    }
  }
  if (next) next(true);
}

std::size_t MediaFileTurns::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

bool MediaFileTurns::busy(const std::string& media_path) const {
  std::lock_guard lock(mutex_);
  return busy_.count(media_path) != 0;
}

}  // namespace velmo

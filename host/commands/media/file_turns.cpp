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
  // Nothing of this frame may be touched once the resume is called: the
  // coroutine may already run on another thread.
  auto initiation = [&](auto handler) {
    auto waiting = std::make_shared<decltype(handler)>(std::move(handler));
    waiter->resume = [waiting](bool entered) { resume_with(waiting, entered); };
    if (life) {
      std::weak_ptr<Waiter> weak = waiter;
      gone_id = life->on_gone([self, weak] {
        auto gone = weak.lock();
        if (!gone) return;
        std::function<void(bool)> left;
        {
          std::lock_guard lock(self->mutex_);
          gone->gone = true;
          auto it = std::find(self->waiters_.begin(), self->waiters_.end(), gone);
          if (it == self->waiters_.end()) return;
          left = std::move(gone->resume);
          self->waiters_.erase(it);
        }
        left(false);
      });
    }
    std::function<void(bool)> now;
    bool entered = false;
    {
      std::lock_guard lock(mutex_);
      if (waiter->gone) {
        now = std::move(waiter->resume);
      } else if (busy_.insert(waiter->path).second) {
        entered = true;
        now = std::move(waiter->resume);
      } else {
        waiters_.push_back(waiter);
      }
    }
    if (now) now(entered);
  };
  const bool entered =
      co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(bool)>(
          initiation, boost::asio::use_awaitable);
  if (life) life->forget(gone_id);
  if (!entered) co_return nullptr;
  co_return std::make_unique<Turn>(std::move(self), std::move(media_path));
}

std::unique_ptr<MediaFileTurns::Turn> MediaFileTurns::try_enter(const std::string& media_path) {
  {
    std::lock_guard lock(mutex_);
    if (!busy_.insert(media_path).second) return nullptr;
  }
  return std::make_unique<Turn>(shared_from_this(), media_path);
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

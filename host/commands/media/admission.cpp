#include "commands/media/admission.hpp"

#include <algorithm>

#include "framework/memory_return.hpp"

namespace velmo {

Task<MediaAdmission::Entry> MediaAdmission::enter(std::shared_ptr<RequestLife> life) {
  auto self = shared_from_this();
  {
    std::lock_guard lock(mutex_);
    if (served_ >= served_max_ && waiters_.size() >= waiting_max_) co_return Entry{nullptr, true};
  }
  auto waiter = std::make_shared<LineWaiter>();
  LineRules rules;
  rules.join = [this, waiter](LineResumes& granted) {
    if (served_ < served_max_) {
      ++served_;
      peak_ = std::max(peak_, served_);
      granted.push_back(std::move(waiter->resume));
      return;
    }
    waiters_.push_back(waiter);
    burst_ = std::max(burst_, waiters_.size());
  };
  rules.drop = [self](const std::shared_ptr<LineWaiter>& gone, LineResumes&) {
    return leave_line(self->waiters_, gone);
  };
  // Named: a converted argument is a temporary, which a coroutine must not take.
  std::shared_ptr<void> owner = self;
  std::shared_ptr<LineWaiter> in_line = waiter;
  const bool admitted = co_await wait_in_line(owner, mutex_, in_line, life, rules);
  if (!admitted) co_return Entry{};
  co_return Entry{std::make_shared<Place>(std::move(self)), false};
}

void MediaAdmission::leave() {
  std::function<void(bool)> next;
  bool burst_over = false;
  {
    std::lock_guard lock(mutex_);
    if (!waiters_.empty()) {
      // The place passes straight to the first in line.
      next = std::move(waiters_.front()->resume);
      waiters_.pop_front();
    } else {
      served_ -= std::min<std::size_t>(served_, 1);
      burst_over = served_ == 0 && burst_ >= MEDIA_BURST_MIN;
      if (served_ == 0) burst_ = 0;
    }
  }
  if (next) next(true);
  // What the burst's requests held in the allocator's heaps goes back.
  if (burst_over) return_freed_memory();
}

std::size_t MediaAdmission::served() const {
  std::lock_guard lock(mutex_);
  return served_;
}

std::size_t MediaAdmission::waiting() const {
  std::lock_guard lock(mutex_);
  return waiters_.size();
}

std::size_t MediaAdmission::peak() const {
  std::lock_guard lock(mutex_);
  return peak_;
}

}  // namespace velmo

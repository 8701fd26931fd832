#include "commands/media/file_turns.hpp"

#include <algorithm>

namespace velmo {

Task<std::unique_ptr<MediaFileTurns::Turn>> MediaFileTurns::enter(
    std::string media_path, std::shared_ptr<RequestLife> life) {
  auto self = shared_from_this();
  auto waiter = std::make_shared<Waiter>();
  waiter->path = media_path;
  LineRules rules;
  rules.join = [this, waiter](LineResumes& granted) {
    if (busy_.insert(waiter->path).second)
      granted.push_back(std::move(waiter->resume));
    else
      waiters_.push_back(waiter);
  };
  rules.drop = [self](const std::shared_ptr<LineWaiter>& gone, LineResumes&) {
    return leave_line(self->waiters_, gone);
  };
  // Named: a converted argument is a temporary, which a coroutine must not take.
  std::shared_ptr<void> owner = self;
  std::shared_ptr<LineWaiter> in_line = waiter;
  const bool entered = co_await wait_in_line(owner, mutex_, in_line, life, rules);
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

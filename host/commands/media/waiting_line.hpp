#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "framework/runtime.hpp"
#include "framework/scheme.hpp"

namespace velmo {

// A coroutine waiting in a line for what its owner grants (a file's turn, a
// share of the media budget). It holds no thread and no memory meanwhile.
struct LineWaiter {
  bool gone = false;  // its request was let go of
  std::function<void(bool granted)> resume;
};

// Resumes to call once the owner's lock is left.
using LineResumes = std::list<std::function<void(bool)>>;

// What a line's owner does with one waiter, under the owner's lock: `join`
// grants the waiter at once or puts it in the line; `drop` takes it out of
// the line when its request is let go of (false when it is no longer there,
// being granted already). Either puts the resumes of the waiters it grants
// in `granted`. Neither may hold on to anything of the waiting coroutine's:
// `drop` may run after it has gone on.
struct LineRules {
  std::function<void(LineResumes& granted)> join;
  std::function<bool(const std::shared_ptr<LineWaiter>& waiter, LineResumes& granted)> drop;
};

// Takes `waiter` out of a line's `waiters`, under its owner's lock: what a
// `drop` does first; false when it is no longer there.
template <typename Waiters>
bool leave_line(Waiters& waiters, const std::shared_ptr<LineWaiter>& waiter) {
  auto it = std::find(waiters.begin(), waiters.end(), waiter);
  if (it == waiters.end()) return false;
  waiters.erase(it);
  return true;
}

// Waits in the line `mutex` guards until `waiter` is granted (true). A
// request the web view lets go of leaves the line at once (false), before
// or while it waits. `owner` keeps the line and its lock alive as long as
// the request may still be let go of.
Task<bool> wait_in_line(std::shared_ptr<void> owner, std::mutex& mutex,
                        std::shared_ptr<LineWaiter> waiter, std::shared_ptr<RequestLife> life,
                        LineRules rules);

}  // namespace velmo

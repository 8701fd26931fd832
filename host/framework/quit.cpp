#include "framework/quit.hpp"

#include <utility>

namespace velmo {

void QuitHooks::add(std::function<void()> hook) {
  std::lock_guard lock(mutex_);
  hooks_.push_back(std::move(hook));
}

void QuitHooks::run() {
  std::vector<std::function<void()>> hooks;
  {
    std::lock_guard lock(mutex_);
    hooks = hooks_;
  }
  for (const auto& hook : hooks) hook();
}

void quit_velmo(App& app) {
  if (app.state().has<QuitHooks>()) app.state().get<QuitHooks>().run();
  app.exit(0);
}

void restart_velmo(App& app) {
  app.state().get<RestartAfterQuit>().ask();
  quit_velmo(app);
}

}  // namespace velmo

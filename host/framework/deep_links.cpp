#include "framework/deep_links.hpp"

#include <mutex>
#include <utility>

#include "context/message_link.hpp"
#include "framework/main_window.hpp"

namespace velmo {
namespace {

struct PendingDeepLinks {
  std::mutex mutex;
  std::vector<std::string> links;
};

PendingDeepLinks& PENDING_DEEP_LINKS() {
  static PendingDeepLinks pending;
  return pending;
}

}  // namespace

void handle_deep_link(App& app, const std::string& text) {
  if (!is_message_link(text)) return;
  {
    auto& pending = PENDING_DEEP_LINKS();
    std::lock_guard lock(pending.mutex);
    pending.links.push_back(text);
  }
  app.emit("deep-link", Json(text));
  show_main_window(app);
}

std::vector<std::string> deep_link_take() {
  auto& pending = PENDING_DEEP_LINKS();
  std::lock_guard lock(pending.mutex);
  return std::exchange(pending.links, {});
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i)
    // The same test as for the links of a start (the program's name stays).
    if (i == 0 || args[i].rfind("velmo:", 0) != 0) kept.push_back(args[i]);
  return kept;
}

}  // namespace velmo

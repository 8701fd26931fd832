#include "framework/deep_links.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

#include "context/message_link.hpp"
#include "framework/main_window.hpp"

namespace velmo {
namespace {

// The one link the page is to open: a newer one takes its place, so any
// number of links arriving before the page takes them holds one.
struct PendingDeepLink {
  std::mutex mutex;
  std::optional<std::string> link;
};

PendingDeepLink& PENDING_DEEP_LINK() {
  static PendingDeepLink pending;
  return pending;
}

}  // namespace

void handle_deep_link(App& app, const std::string& text) {
  if (!is_message_link(text)) return;
  {
    auto& pending = PENDING_DEEP_LINK();
    std::lock_guard lock(pending.mutex);
    pending.link = text;
  }
  app.emit("deep-link", Json(text));
  show_main_window(app);
}

std::vector<std::string> deep_link_take() {
  auto& pending = PENDING_DEEP_LINK();
  std::lock_guard lock(pending.mutex);
  std::vector<std::string> taken;
  if (pending.link) taken.push_back(std::move(*pending.link));
  pending.link.reset();
  return taken;
}

std::optional<std::string> launch_link(const std::vector<std::string>& args,
                                       std::string_view prefix) {
  const std::size_t read = std::min(args.size(), LAUNCH_ARGUMENTS_READ);
  for (std::size_t i = read; i-- > 0;)
    if (args[i].rfind(prefix, 0) == 0 && is_message_link(args[i])) return args[i];
  return std::nullopt;
}

std::vector<std::string> restart_arguments(const std::vector<std::string>& args) {
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < args.size(); ++i)
    // The same test as for the links of a start (the program's name stays).
    if (i == 0 || args[i].rfind("velmo:", 0) != 0) kept.push_back(args[i]);
  return kept;
}

}  // namespace velmo

#include "commands/shell/links.hpp"

#include <mutex>
#include <utility>

#include "commands/shell/url_parse.hpp"
#include "commands/shell/window.hpp"
#include "platform/text.hpp"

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

bool is_message_link(std::string_view text) {
  constexpr std::string_view prefix = "velmo://message/";
  if (text.substr(0, prefix.size()) != prefix) return false;
  std::string_view rest = text.substr(prefix.size());
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  auto slash = rest.find('/');
  if (slash == std::string_view::npos) return false;
  std::string_view workspace = rest.substr(0, slash);
  std::string_view message = rest.substr(slash + 1);
  if (message.find('/') != std::string_view::npos) return false;
  return is_safe_id(workspace) && is_safe_id(message);
}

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

void on_new_deep_links(App& app, const Json& payload) {
  if (!payload.is_array()) return;
  std::vector<std::string> urls;
  for (const auto& item : payload) {
    if (!item.is_string()) return;
    // Every element must be a URL, or none is taken.
    auto url = parse_url(item.get<std::string>());
    if (!url) return;
    urls.push_back(*url);
  }
  for (const auto& url : urls) handle_deep_link(app, url);
}

void on_second_instance(App& app, const std::vector<std::string>& args, const std::string&) {
  show_main_window(app);
  for (const auto& arg : args)
    if (arg.rfind("velmo://", 0) == 0) handle_deep_link(app, arg);
}

}  // namespace velmo

// Events from the host: evaluated as a dispatch call in the web view, and
// handed to the host's own listeners.

#include "framework/ipc_protocol.hpp"
#include "framework/page_scripts.hpp"
#include "os/linux/linux_app.hpp"
#include "os/linux/main_thread.hpp"

namespace velmo::linux_host {

void LinuxApp::emit(const std::string& event, const Json& payload) {
  std::string script = event_script(event, payload);
  on_main([this, script] {
    if (!main_) return;
    const gchar* page = webkit_web_view_get_uri(main_->view());
    if (page && is_app_page(page))
      webkit_web_view_evaluate_javascript(main_->view(), script.c_str(), -1, nullptr, nullptr,
                                          nullptr, nullptr, nullptr);
  });
  notify_listeners(event, payload);
}

void LinuxApp::notify_listeners(const std::string& event, const Json& payload) {
  std::vector<std::function<void(const Json&)>> handlers;
  {
    std::lock_guard lock(listeners_mutex_);
    auto [first, last] = listeners_.equal_range(event);
    for (auto it = first; it != last; ++it) handlers.push_back(it->second);
  }
  for (auto& h : handlers) h(payload);
}

void LinuxApp::listen(const std::string& event, std::function<void(const Json&)> handler) {
  std::lock_guard lock(listeners_mutex_);
  listeners_.emplace(event, std::move(handler));
}

}  // namespace velmo::linux_host

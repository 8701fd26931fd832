#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "context/app_context.hpp"
#include "framework/scheme.hpp"
#include "os/app.hpp"

namespace velmo {

// An event of a window, as the window-event hook sees it.
struct WindowEvent {
  enum class Kind { close_requested, other } kind = Kind::other;
  bool prevent_close = false;
  // Whether something on the desktop can bring a hidden window back (a tray
  // item that a notifier host shows).
  bool can_come_back = true;
};

// What the program registers with the web-view host before it is built.
struct HostBuilder {
  std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>
      on_second_instance;
  std::map<std::string, SchemeHandler> schemes;
  std::function<void(App&, Invocation, Responder)> invoke_handler;
  // Plug-in commands ("plugin:name|command"), answered before the dispatcher.
  std::function<bool(App&, const Invocation&, Responder&)> plugin_handler;
  // Runs once the event loop is ready and the window exists; throws to stop the program.
  std::function<void(App&)> setup;
  std::function<void(Window&, WindowEvent&)> window_event;
  // A page notification was chosen on the desktop: bring the window forward,
  // with the desktop's activation token (empty when none came).
  std::function<void(App&, const std::string& activation_token)> on_notification_chosen;
  // The desktop asks the program to end (the session's logout, a terminal's
  // interrupt or hang-up); without a hook the event loop just ends with 0.
  std::function<void(App&)> on_end_requested;
  std::vector<std::function<void(ManagedState&)>> managed;
};

struct HostOptions {
  std::vector<std::string> args;  // argv without the program name
  bool automation = false;        // allow WebDriver to drive the web view
  std::string test_pages;         // with automation: a folder served under app://localhost/_test/
  std::string test_site;          // with automation: an origin of test pages the main view may show
  std::string trusted_cert;       // with automation: a PEM the web view accepts for 127.0.0.1
};

// Builds the host from the builder and the context and runs its event loop
// on this thread; answers the process's exit code. Throws std::runtime_error
// when the host cannot be built.
int run_host(HostBuilder builder, std::shared_ptr<const AppContext> context,
             const HostOptions& options);

}  // namespace velmo

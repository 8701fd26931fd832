#include "plugins.hpp"

#include <gio/gio.h>

#include "commands/media.hpp"
#include "context/app_context.hpp"

namespace velmo {
namespace {

bool automation = false;

Reply open_url(const Invocation& inv, const UrlScope* scope) {
  std::string url = args::text(inv, "url");
  if (!scope || !scope->allows(url)) return Reply::failure("Not allowed to open url " + url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "cannot open " + url;
    g_clear_error(&error);
    return Reply::failure(message);
  }
  return Reply::null();
}

// The window commands act on the caller's own window.
Reply on_window(App& app, const Invocation& inv, bool (Window::*op)()) {
  Window* window = inv.window ? app.window(*inv.window) : nullptr;
  if (!window) return Reply::failure("window not found");
  (window->*op)();
  return Reply::null();
}

Reply run_plugin(App& app, const Invocation& inv) {
  const std::string& name = inv.name;
  auto decision = app.context().permissions.check(name, inv.window, inv.local);
  if (!decision.allowed) return Reply::failure(plugin_refusal(name));
  if (name == "plugin:app|version") return Reply::of(app.context().version.to_string());
  if (name == "plugin:app|name") return Reply::of(app.context().package.product_name);
  if (name == "plugin:opener|open_url") return open_url(inv, decision.scope);
  if (name == "plugin:window|show") return on_window(app, inv, &Window::show);
  if (name == "plugin:window|set_focus") return on_window(app, inv, &Window::set_focus);
  return Reply::failure("Command " + name + " not found");
}

}  // namespace

void set_automation(bool on) {
  automation = on;
}

bool plugin_handler(App& app, const Invocation& inv, Responder& respond) {
  Reply reply;
  try {
    if (automation && inv.name == "plugin:automation|emit") {
      // WebDriver runs only, outside the grant: lets a test send an event
      // through the host.
      app.emit(args::text(inv, "event"), args::value(inv, "payload"));
      reply = Reply::null();
    } else {
      reply = run_plugin(app, inv);
    }
  } catch (const std::exception& e) {
    reply = Reply::failure(e.what());
  }
  respond(std::move(reply));
  return true;
}

std::map<std::string, SchemeHandler> extra_schemes() {
  return {{"bvfile", media_scheme_handler}};
}

}  // namespace velmo

#include "plugins.hpp"

#include "commands/media/scheme.hpp"
#include "context/app_context.hpp"

namespace velmo {
namespace {

// Answers once the desktop has taken the URL, or at once when it is refused.
void open_url(App& app, const Invocation& inv, const Responder& respond) {
  std::string url = args::text(inv, "url");
  const UrlScope* scope = app.context().permissions.check(inv.name, inv.window, inv.local).scope;
  if (!scope || !scope->allows(url)) {
    respond(Reply::failure("Not allowed to open url " + url));
    return;
  }
  app.desktop().open_uri(
      url, [respond](Failure error) { respond(error ? Reply::failure(*error) : Reply::null()); });
}

// The window commands act on the caller's own window.
Reply on_window(App& app, const Invocation& inv, bool (Window::*op)()) {
  Window* window = inv.window ? app.window(*inv.window) : nullptr;
  if (!window) return Reply::failure("window not found");
  (window->*op)();
  return Reply::null();
}

std::optional<Reply> run_plugin(App& app, const Invocation& inv) {
  const std::string& name = inv.name;
  if (name == "plugin:app|version") return Reply::of(app.context().version.to_string());
  if (name == "plugin:app|name") return Reply::of(app.context().package.product_name);
  if (name == "plugin:window|show") return on_window(app, inv, &Window::show);
  if (name == "plugin:window|set_focus") return on_window(app, inv, &Window::set_focus);
  return std::nullopt;
}

#ifdef VELMO_TEST_BUILD
bool automation = false;

// WebDriver runs only, and outside the grant, which knows no such names.
std::optional<Reply> run_automation(App& app, const Invocation& inv) {
  if (!automation) return std::nullopt;
  if (inv.name == "plugin:automation|emit") {
    // Lets a test send an event through the host.
    app.emit(args::text(inv, "event"), args::value(inv, "payload"));
    return Reply::null();
  }
  if (inv.name == "plugin:automation|fail") {
    // A failure whose body is exactly the text given, so a test can show the
    // page's bridge what no command answers.
    return Reply::failure_written(inv.args.value("body", ""));
  }
  return std::nullopt;
}
#endif

}  // namespace

#ifdef VELMO_TEST_BUILD
void set_automation(bool on) {
  automation = on;
}
#endif

bool plugin_handler(App& app, const Invocation& inv, Responder& respond) {
  std::optional<Reply> reply;
  try {
#ifdef VELMO_TEST_BUILD
    reply = run_automation(app, inv);
#endif
    if (!reply && inv.name == "plugin:opener|open_url") {
      open_url(app, inv, respond);
      return true;
    }
    if (!reply) reply = run_plugin(app, inv);
  } catch (const std::exception& e) {
    reply = Reply::failure(e.what());
  }
  if (!reply) return false;
  respond(std::move(*reply));
  return true;
}

std::map<std::string, SchemeHandler> extra_schemes() {
  return {{"bvfile", media_scheme_handler}};
}

}  // namespace velmo

#include "commands/shell/commands.hpp"

#include "context/constants.hpp"
#include "framework/main_window.hpp"
#include "service/credential_store.hpp"

namespace velmo {
namespace {

std::string json_string(std::string_view s) {
  return to_json_text(Json(std::string(s)));
}

}  // namespace

std::string unread_tooltip(std::uint32_t count) {
  if (count == 0) return "Velmo";
  return "Velmo \u2014 " + std::to_string(count) + " unread";
}

std::string app_environment_text() {
  return "{\"name\":" + json_string(channel::NAME) +
         ",\"wsBase\":" + json_string(channel::WS_BASE) +
         ",\"siteOrigin\":" + json_string(channel::SITE_ORIGIN) + "}";
}

Reply set_unread(App& app, const Invocation& inv) {
  std::uint32_t count = args::u32(inv, "count");
  if (TrayIcon* tray = app.tray("main-tray")) tray->set_tooltip(unread_tooltip(count));
  return Reply::null();
}

Reply focus_window(App& app, const Invocation&) {
  show_main_window(app);
  return Reply::null();
}

Reply forget_session(App& app, const Invocation&) {
  // Asked of the secret store without waiting on the main thread; later
  // reads come after it.
  forget_credential(app, CREDENTIAL_TARGET);
  return Reply::null();
}

Reply app_environment(App&, const Invocation&) {
  return Reply::text(app_environment_text());
}

Reply open_notification_settings(App& app, const Invocation&) {
  if (auto error = app.desktop().open_notification_settings()) return Reply::failure(*error);
  return Reply::null();
}

}  // namespace velmo

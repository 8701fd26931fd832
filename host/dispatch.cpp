#include "dispatch.hpp"

#include "commands/auth_flow.hpp"
#include "commands/credential_target.hpp"
#include "context/constants.hpp"
#include "platform/runtime.hpp"
#include "shell.hpp"
#include "window.hpp"

namespace velmo {

void CommandTable::add(std::string name, RunsOn runs_on, CommandBody body) {
  entries_.push_back({std::move(name), runs_on, std::move(body)});
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name.size() == name.size() && e.name == name) return &e;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

namespace {

Reply run_body(App& app, const CommandEntry& entry, const Invocation& inv) {
  try {
    return entry.body(app, inv);
  } catch (const ArgError& e) {
    return Reply::failure(e.what());
  } catch (const std::exception& e) {
    // A body that fails unexpectedly still answers, once.
    return Reply::failure(e.what());
  }
}

std::string json_string(std::string_view s) {
  return to_json_text(Json(std::string(s)));
}

}  // namespace

void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond) {
  const CommandEntry* entry = table.find(invocation.name);
  if (!entry) {
    respond(Reply::failure("Command " + invocation.name + " not found"));
    return;
  }
  if (entry->runs_on == RunsOn::main_thread) {
    respond(run_body(app, *entry, invocation));
    return;
  }
  Runtime::get().spawn([&app, entry, inv = std::move(invocation), respond = std::move(respond)] {
    respond(run_body(app, *entry, inv));
  });
}

std::string unread_tooltip(std::uint32_t count) {
  if (count == 0) return "Velmo";
  return "Velmo \u2014 " + std::to_string(count) + " unread";
}

std::string app_environment_text() {
  return "{\"name\":" + json_string(channel::NAME) +
         ",\"wsBase\":" + json_string(channel::WS_BASE) +
         ",\"siteOrigin\":" + json_string(channel::SITE_ORIGIN) + "}";
}

void add_inline_commands(CommandTable& t) {
  t.add("set_unread", RunsOn::main_thread, [](App& app, const Invocation& inv) {
    std::uint32_t count = args::u32(inv, "count");
    if (TrayIcon* tray = app.tray("main-tray")) tray->set_tooltip(unread_tooltip(count));
    return Reply::null();
  });
  t.add("focus_window", RunsOn::main_thread, [](App& app, const Invocation&) {
    show_main_window(app);
    return Reply::null();
  });
  t.add("forget_session", RunsOn::main_thread, [](App& app, const Invocation&) {
    app.credentials().remove(CREDENTIAL_TARGET);
    return Reply::null();
  });
  t.add("app_environment", RunsOn::main_thread,
        [](App&, const Invocation&) { return Reply::text(app_environment_text()); });
  t.add("open_notification_settings", RunsOn::main_thread, [](App& app, const Invocation&) {
    if (auto error = app.processes().spawn(notification_settings_command()))
      return Reply::failure(*error);
    return Reply::null();
  });
  t.add("auth_browser_cancel", RunsOn::main_thread, [](App& app, const Invocation&) {
    auto& flow = app.state().get<AuthFlow>();
    std::lock_guard lock(flow.mutex);
    flow.pending.reset();
    return Reply::null();
  });
  t.add("deep_link_take", RunsOn::main_thread,
        [](App&, const Invocation&) { return Reply::of(deep_link_take()); });
}

}  // namespace velmo

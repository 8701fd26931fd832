#include "commands/notify/notification_commands.hpp"

#include "context/message_link.hpp"
#include "framework/deep_links.hpp"
#include "framework/main_window.hpp"

namespace velmo {

bool is_sound_file_name(std::string_view name) {
  constexpr std::string_view prefix = "velmo-", suffix = ".wav";
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (name.substr(0, prefix.size()) != prefix) return false;
  if (name.substr(name.size() - suffix.size()) != suffix) return false;
  for (char c : name.substr(prefix.size(), name.size() - prefix.size() - suffix.size()))
    if (c < 'a' || c > 'z') return false;
  return true;
}

NativeNotification read_native_notification(const Invocation& inv) {
  NativeNotification n;
  n.title = args::text(inv, "title");
  n.body = args::optional_text(inv, "body");
  n.sound = args::optional_boolean(inv, "sound");
  n.sound_name = args::optional_text(inv, "soundName");
  n.link = args::optional_text(inv, "link");
  if (n.sound_name && !is_sound_file_name(*n.sound_name)) n.sound_name.reset();
  if (n.link && !is_message_link(*n.link)) n.link.reset();
  return n;
}

// The page's notifications go through the web view, which the host turns
// into desktop notifications: nothing to allow, but a desktop without a
// notification service shows none, and the page is told so.
void notification_status(App& app, const Invocation&, Responder respond) {
  app.notifier().check_service([respond = std::move(respond)](bool service) {
    respond(Reply::of(service ? "authorized" : "unsupported"));
  });
}

Reply native_notification_permission(App&, const Invocation& inv) {
  args::boolean(inv, "prompt");
  return Reply::of(true);
}

void native_notification_send(App& app, const Invocation& inv, Responder respond) {
  NativeNotification n = read_native_notification(inv);
  NoticeEvents events;
  events.activated = [&app, link = n.link](const std::string& token) {
    show_main_window(app, token);
    if (link) handle_deep_link(app, *link);
  };
  events.answered = [respond = std::move(respond)](const Failure& failure) {
    respond(failure ? Reply::failure(*failure) : Reply::null());
  };
  app.notifier().show(Notice{n.title, n.body.value_or("")}, std::move(events));
}

}  // namespace velmo

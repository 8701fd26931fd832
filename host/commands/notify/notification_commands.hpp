#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "os/app.hpp"

namespace velmo {

// What the page's native send path names; values that fail their rules are absent.
struct NativeNotification {
  std::string title;
  std::optional<std::string> body;
  std::optional<bool> sound;
  std::optional<std::string> sound_name;
  std::optional<std::string> link;
};

// "velmo-" + one or more of a-z + ".wav", exactly.
bool is_sound_file_name(std::string_view name);

// Reads the arguments in order; throws ArgError for the first bad key.
NativeNotification read_native_notification(const Invocation& inv);

// "authorized" while the desktop has a notification service (one running,
// or one its bus would start), else "unsupported".
void notification_status(App& app, const Invocation& inv, Responder respond);
Reply native_notification_permission(App& app, const Invocation& inv);
// Shows the notification through the desktop's notification service and
// answers what the service answered: null once it took the notification,
// else why not. Choosing it brings the window forward and passes its
// message link on. The page plays the sound itself.
void native_notification_send(App& app, const Invocation& inv, Responder respond);

}  // namespace velmo

#pragma once

#include <cstdint>
#include <string>

#include "framework/command.hpp"
#include "os/app.hpp"

namespace velmo {

// The commands whose whole body lives in the dispatcher, each run on the
// main thread.
Reply set_unread(App& app, const Invocation& inv);
Reply focus_window(App& app, const Invocation& inv);
Reply forget_session(App& app, const Invocation& inv);
Reply app_environment(App& app, const Invocation& inv);
Reply open_notification_settings(App& app, const Invocation& inv);

// Tooltip text for an unread count.
std::string unread_tooltip(std::uint32_t count);

// The JSON text of `app_environment`, members in order.
std::string app_environment_text();

}  // namespace velmo

#pragma once

#include <string>
#include <vector>

#include "platform/app.hpp"

namespace velmo {

// The one web-view window, or nullptr.
Window* main_window(App& app);

// Un-minimises, shows and focuses the main window; each failure is ignored.
void show_main_window(App& app);
// The same, taking the focus with the desktop's activation token when one came.
void show_main_window(App& app, const std::string& activation_token);

struct WindowEvent {
  enum class Kind { close_requested, other } kind = Kind::other;
  bool prevent_close = false;
};

// Closing the main window hides it; the program keeps running in the tray.
void hide_on_close(Window& window, WindowEvent& event);

// The program that shows the desktop's notification settings.
std::vector<std::string> notification_settings_command();

}  // namespace velmo

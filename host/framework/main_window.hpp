#pragma once

#include <string>
#include <vector>

#include "os/app.hpp"
#include "os/host.hpp"

namespace velmo {

// The one web-view window, or nullptr.
Window* main_window(App& app);

// Un-minimises, shows and focuses the main window; each failure is ignored.
void show_main_window(App& app);
// The same, taking the focus with the desktop's activation token when one came.
void show_main_window(App& app, const std::string& activation_token);

// Closing the main window hides it; the program keeps running in the tray.
void hide_on_close(Window& window, WindowEvent& event);

}  // namespace velmo

#pragma once

#include <string>
#include <vector>

#include "os/app.hpp"

namespace velmo {

// The tray menu, in order: show, start at login (checked as given), a
// separator, quit.
std::vector<MenuItemSpec> tray_menu(bool launch_on_login);

// A left click (its release) shows the window; every other tray event does nothing.
void on_tray_click(App& app, const TrayEvent& event);

// The tray menu's items: show the window, toggle start at login, quit.
void on_tray_menu(App& app, const std::string& item_id);

// The start-at-login state; an unreadable state counts as off.
bool launch_on_login(App& app);

}  // namespace velmo

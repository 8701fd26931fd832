#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "media_dir.hpp"  // media_dir(), set by `setup_app`
#include "platform/app.hpp"

namespace velmo {

// Assembles, builds and runs the host as the given version; answers the
// process's exit code.
int run(const std::vector<std::string>& args, const std::string& version);

// Runs once the event loop is ready and the window exists.
void setup_app(App& app);

// The tray menu of `setup_app`, in order.
std::vector<MenuItemSpec> tray_menu(bool launch_on_login);

}  // namespace velmo

#pragma once

#include <string>
#include <vector>

#include "context/message_link.hpp"
#include "framework/deep_links.hpp"
#include "os/app.hpp"

namespace velmo {

// A second launch hands over its arguments: the window comes to the front,
// and the newest message link among them is the one to open. A running
// instance gets every new link this way: the system opens a link by
// launching the program with it.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace velmo

#pragma once

#include <string>
#include <vector>

#include "context/message_link.hpp"
#include "framework/deep_links.hpp"
#include "os/app.hpp"

namespace velmo {

// The deep-link listener: a JSON array of URL strings, all valid or none taken.
void on_new_deep_links(App& app, const Json& payload);

// A second launch hands over its arguments.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace velmo

#pragma once

#include <string>
#include <vector>

#include "platform/app.hpp"

namespace velmo {

// Message links: "velmo://message/<workspace id>/<message id>", each id 1 to
// 64 ASCII letters, digits or "-", any number of trailing "/".
bool is_message_link(std::string_view text);

// Queues a message link, announces it with "deep-link" and shows the window;
// anything else is dropped without a word.
void handle_deep_link(App& app, const std::string& text);

// Takes every queued link, in arrival order.
std::vector<std::string> deep_link_take();

// The deep-link listener: a JSON array of URL strings, all valid or none taken.
void on_new_deep_links(App& app, const Json& payload);

// A second launch hands over its arguments.
void on_second_instance(App& app, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace velmo

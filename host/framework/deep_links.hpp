#pragma once

#include <string>
#include <vector>

#include "os/app.hpp"

namespace velmo {

// Queues a message link, announces it with "deep-link" and shows the window;
// anything else is dropped without a word.
void handle_deep_link(App& app, const std::string& text);

// Takes every queued link, in arrival order.
std::vector<std::string> deep_link_take();

// The arguments a restart passes on: the first start's, without the message
// links it was given, which were handed to the page once already.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

}  // namespace velmo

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

}  // namespace velmo

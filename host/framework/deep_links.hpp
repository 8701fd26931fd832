#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "os/app.hpp"

namespace velmo {

// How many of a launch's arguments are read for its link: the system hands
// a link over as one argument, and a launch with thousands says nothing more.
inline constexpr std::size_t LAUNCH_ARGUMENTS_READ = 64;

// Keeps a message link as the one to open, in place of any kept before (only
// the newest counts), announces it with "deep-link" and shows the window;
// anything else is dropped without a word.
void handle_deep_link(App& app, const std::string& text);

// Takes the link kept, if any: an array of at most one.
std::vector<std::string> deep_link_take();

// The newest message link among the first LAUNCH_ARGUMENTS_READ of a
// launch's arguments that begin with `prefix`.
std::optional<std::string> launch_link(const std::vector<std::string>& args,
                                       std::string_view prefix);

// The arguments a restart passes on: the first start's, without the message
// links it was given, which were handed to the page once already.
std::vector<std::string> restart_arguments(const std::vector<std::string>& args);

}  // namespace velmo

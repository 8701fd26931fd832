#pragma once

#include <filesystem>

#include "platform/command.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

// True when `entry` is `folder` or lies below it, compared component by
// component (so "Downloads2" is not inside "Downloads").
bool is_within(const std::filesystem::path& entry, const std::filesystem::path& folder);

// Shows a saved file selected in its folder, if it is still in Downloads.
Reply file_reveal(App& app, const Invocation& inv);

}  // namespace velmo::transfer

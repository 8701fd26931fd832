#pragma once

#include <filesystem>

#include "framework/command.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

// True when `entry` is `folder` or lies below it, compared component by
// component (so "Downloads2" is not inside "Downloads").
bool is_within(const std::filesystem::path& entry, const std::filesystem::path& folder);

// Shows a saved file selected in its folder, if it is still in Downloads.
// Runs on the main thread and answers once the file manager has (or the
// folder has been opened), without waiting for it there.
void file_reveal(App& app, const Invocation& inv, Responder respond);

}  // namespace velmo::transfer

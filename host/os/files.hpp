#pragma once

#include <filesystem>

namespace velmo::os {

// Renames `from` to `to` without ever replacing an entry that has the name.
// 0 when done, else the system's error number (EEXIST when `to` exists).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Lets the process hold open as many descriptors as the system allows it
// (its soft limit raised to its hard one), for itself and the processes it
// starts: the web engine's processes and threads take many. Nothing changes
// when the system refuses.
void raise_open_files_limit();

}  // namespace velmo::os

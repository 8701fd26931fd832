#pragma once

#include <filesystem>

namespace velmo::os {

// Renames `from` to `to` without ever replacing an entry that has the name.
// 0 when done, else the system's error number (EEXIST when `to` exists).
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace velmo::os

#pragma once

#include <filesystem>
#include <optional>

namespace velmo {

// The media cache folder, set at most once at start-up; unset means the
// disk cache is off.
const std::optional<std::filesystem::path>& media_dir();
void set_media_dir(std::filesystem::path dir);

// Tests only: replaces the folder, or turns the disk cache off.
void set_media_dir_for_testing(std::optional<std::filesystem::path> dir);

}  // namespace velmo

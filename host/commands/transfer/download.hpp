#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/command.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

// The file name made safe for the Downloads folder (before numbering).
std::string safe_file_name(const std::string& given);

// A chosen target, held by an empty file created exclusively so that no
// other download can choose it too.
struct DownloadTarget {
  std::filesystem::path path;
  bool reserved = false;  // false when the folder refused the placeholder
};

// The first free name for `file_name` in `folder`: the safe name, then
// "{stem} ({n}){tail}" for n = 1, 2, ...
DownloadTarget download_target(const std::filesystem::path& folder, const std::string& file_name);

// The temporary file a download is written to before it takes its name:
// the target's name followed by ".braskvelmo-part".
std::filesystem::path part_file_path(const std::filesystem::path& target);

// Saves a service file into the Downloads folder and answers its path.
Reply file_save(App& app, const Invocation& inv);

}  // namespace velmo::transfer

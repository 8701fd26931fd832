#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "framework/result.hpp"

namespace velmo::transfer {

// A chosen name, held by this process and a part file created exclusively
// beside it, so no other download can choose the name meanwhile, and nothing
// carries the final name before the whole file is there. Closes the part
// file and lets the name go when dropped; the part file itself stays unless
// the download removes it.
class DownloadTarget {
 public:
  DownloadTarget(std::filesystem::path folder, std::string stem, std::string tail,
                 std::uint64_t number, std::filesystem::path part, int fd);
  DownloadTarget(DownloadTarget&& other) noexcept;
  DownloadTarget& operator=(DownloadTarget&&) = delete;
  ~DownloadTarget();

  // The name the file will take, and where its bytes go meanwhile.
  const std::filesystem::path& path() const { return path_; }
  const std::filesystem::path& part() const { return part_; }
  int fd() const { return fd_; }

  // Closes the part file; the system's error text when that fails.
  Failure close();
  // Gives the part file its name without ever replacing an entry: when an
  // entry took the name meanwhile, the next free numbered name is taken.
  // The system's error text when no rename is possible.
  Failure move_into_place();

 private:
  std::filesystem::path folder_;
  std::string stem_, tail_;
  std::uint64_t number_;  // 0 for the plain name
  std::filesystem::path path_;
  std::filesystem::path held_;  // the name claimed in this process
  std::filesystem::path part_;
  int fd_;
};

// The first free name for `file_name` in `folder` (the safe name, then
// "{stem} ({n}){tail}" for n = 1, 2, ...), held by its part file. A name is
// free when no entry has it and no download of this process holds it. An
// entry at the part file's name (left by an earlier run, or a link to a file
// elsewhere) is never opened: the part file takes the next counter instead.
// The system's error text when a part file cannot be created.
Result<DownloadTarget> download_target(const std::filesystem::path& folder,
                                       const std::string& file_name);

// The temporary file a download is written to before it takes its name:
// the target's name followed by ".braskvelmo-part", or by ".{counter}" and
// that when the plain part name is taken.
std::filesystem::path part_file_path(const std::filesystem::path& target, int counter = 0);

}  // namespace velmo::transfer

#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// A file without a name: whatever happens, nothing is left behind once it
// is closed.
class ScratchFile {
 public:
  virtual ~ScratchFile() = default;
  virtual bool append(std::string_view bytes) = 0;
  // Reading starts again at the first byte.
  virtual bool rewind() = 0;
  // Bytes read into `out`; 0 at the end; nullopt on a read error.
  virtual std::optional<std::size_t> read(char* out, std::size_t max) = 0;
};

// The next version of a file, written beside it under a passing name and
// moved over it in one step. Removed again unless it was put in place; held
// meanwhile, so that StagedFiles::remove_leftovers knows it is in use.
class StagedFile {
 public:
  virtual ~StagedFile() = default;
  virtual bool write(std::string_view bytes) = 0;
  // Flushes the file, gives it the target's permissions and puts it over
  // the target. nullopt when it is in place, else the system's text.
  virtual std::optional<std::string> put_in_place() = 0;
};

// The files a self-update puts beside the program: its download and the
// new program.
class StagedFiles {
 public:
  virtual ~StagedFiles() = default;
  // Whether new entries can be made in `folder` by this process.
  virtual bool folder_writable(const std::filesystem::path& folder) = 0;
  // nullptr and the system's text in `error` when it cannot be made.
  virtual std::unique_ptr<ScratchFile> scratch_in(const std::filesystem::path& folder,
                                                  std::string& error) = 0;
  virtual std::unique_ptr<StagedFile> stage_beside(const std::filesystem::path& target,
                                                   std::string& error) = 0;
  // Removes the staged files beside `target` that nobody holds: what an
  // install killed before it put its file in place left behind.
  virtual void remove_leftovers(const std::filesystem::path& target) = 0;
};

}  // namespace velmo

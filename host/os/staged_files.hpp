#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velmo {

// Whether new entries can be made in `folder` by this process.
bool folder_writable(const std::filesystem::path& folder);

// A file without a name in `folder`: whatever happens, nothing is left
// behind once it is closed.
class ScratchFile {
 public:
  // nullptr and the system's text in `error` when it cannot be made.
  static std::unique_ptr<ScratchFile> open_in(const std::filesystem::path& folder,
                                              std::string& error);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  bool append(std::string_view bytes);
  // Reading starts again at the first byte.
  bool rewind();
  // Bytes read into `out`; 0 at the end; nullopt on a read error.
  std::optional<std::size_t> read(char* out, std::size_t max);

 private:
  explicit ScratchFile(int fd) : fd_(fd) {}
  int fd_;
};

// The next version of a file, written beside it under a passing name and
// moved over it in one step. Removed again unless it was put in place; held
// locked meanwhile, so that remove_staged_leftovers knows it is in use.
class StagedFile {
 public:
  static std::unique_ptr<StagedFile> beside(const std::filesystem::path& target,
                                            std::string& error);
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  bool write(std::string_view bytes);
  // Flushes the file, gives it the target's permissions and renames it over
  // the target. nullopt when it is in place, else the system's text.
  std::optional<std::string> put_in_place();

 private:
  StagedFile(int fd, std::filesystem::path path, std::filesystem::path target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}
  int fd_;
  std::filesystem::path path_, target_;
  bool placed_ = false;
};

// Removes the staged files beside `target` that nobody holds: what an
// install killed before it put its file in place left behind.
void remove_staged_leftovers(const std::filesystem::path& target);

}  // namespace velmo

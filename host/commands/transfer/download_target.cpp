// Where a download goes: the first free name in the folder, held by this
// process and a part file beside it until the whole file takes it.
#include "commands/transfer/download_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdio.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <utility>

#include "commands/transfer/file_name.hpp"
#include "framework/file_io.hpp"
#include "os/files.hpp"

namespace velmo::transfer {
namespace {

constexpr char PART_SUFFIX[] = "braskvelmo-part";
// Saved files never carry an execute bit (the umask may take more away).
constexpr mode_t FILE_MODE = 0666;

// The longest file name the file systems take, in bytes.
constexpr std::size_t NAME_MAX_BYTES = 255;
// Room kept for a " (n)" before the extension and a part file's ".n" counter.
constexpr std::size_t NAME_COUNTER_ROOM = 24;

// The text cut to at most `max` bytes, never inside a UTF-8 sequence.
std::string cut_utf8(const std::string& text, std::size_t max) {
  if (text.size() <= max) return text;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The names this process's downloads hold until their files are in place.
// A part file on disk whose name is not held here was left by an earlier
// run (one that was killed, say) or put there by someone else.
class HeldNames {
 public:
  bool claim(const std::filesystem::path& name) {
    std::lock_guard lock(mutex_);
    return held_.insert(name).second;
  }
  bool held(const std::filesystem::path& name) {
    std::lock_guard lock(mutex_);
    return held_.count(name) != 0;
  }
  void release(const std::filesystem::path& name) {
    std::lock_guard lock(mutex_);
    held_.erase(name);
  }

 private:
  std::mutex mutex_;
  std::set<std::filesystem::path> held_;
};

HeldNames& held_names() {
  static HeldNames names;
  return names;
}

std::filesystem::path numbered(const std::filesystem::path& folder, const std::string& stem,
                               const std::string& tail, std::uint64_t n) {
  if (n == 0) return folder / (stem + tail);
  return folder / (stem + " (" + std::to_string(n) + ")" + tail);
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Part files tried for one name before the name counts as taken.
constexpr int PART_FILE_TRIES = 100;

// The part file, always a new one, without following links and with no
// execute bit: an entry already at its name (a left-over, or a hard link to
// a file elsewhere) is never opened or removed; the next part name is tried
// instead. Sets `part` to the file created.
int create_part_file(const std::filesystem::path& target, std::filesystem::path& part) {
  for (int n = 0; n < PART_FILE_TRIES; ++n) {
    part = part_file_path(target, n);
    int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, FILE_MODE);
    if (fd >= 0) {
      struct stat st {};
      if (::fstat(fd, &st) == 0 && (st.st_mode & 0111)) ::fchmod(fd, st.st_mode & 0666);
      return fd;
    }
    if (errno != EEXIST && errno != ELOOP) return -1;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

DownloadTarget::DownloadTarget(std::filesystem::path folder, std::string stem, std::string tail,
                               std::uint64_t number, std::filesystem::path part, int fd)
    : folder_(std::move(folder)),
      stem_(std::move(stem)),
      tail_(std::move(tail)),
      number_(number),
      path_(numbered(folder_, stem_, tail_, number_)),
      held_(path_),
      part_(std::move(part)),
      fd_(fd) {}

DownloadTarget::DownloadTarget(DownloadTarget&& other) noexcept
    : folder_(std::move(other.folder_)),
      stem_(std::move(other.stem_)),
      tail_(std::move(other.tail_)),
      number_(other.number_),
      path_(std::move(other.path_)),
      held_(std::move(other.held_)),
      part_(std::move(other.part_)),
      fd_(std::exchange(other.fd_, -1)) {
  other.held_.clear();
}

DownloadTarget::~DownloadTarget() {
  if (fd_ >= 0) ::close(fd_);
  if (!held_.empty()) held_names().release(held_);
}

Failure DownloadTarget::close() {
  int fd = std::exchange(fd_, -1);
  if (fd >= 0 && ::close(fd) != 0) return os_error(errno);
  return std::nullopt;
}

Failure DownloadTarget::move_into_place() {
  for (std::uint64_t n = number_;; ++n) {
    std::filesystem::path candidate = numbered(folder_, stem_, tail_, n);
    // A name another download holds is that download's.
    if (n != number_ && held_names().held(candidate)) continue;
    int error = os::rename_no_replace(part_, candidate);
    if (error == 0) {
      path_ = candidate;
      return std::nullopt;
    }
    if (error != EEXIST) return os_error(error);
  }
}

Result<DownloadTarget> download_target(const std::filesystem::path& folder,
                                       const std::string& file_name) {
  std::string name = safe_file_name(file_name);
  std::string stem = name, tail;
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot != 0 && name.size() - dot <= 32) {
    stem = name.substr(0, dot);
    tail = name.substr(dot);
  }
  // A long name loses the end of its stem, so that with a counter and the
  // part suffix it still fits; the extension stays.
  const std::size_t room =
      NAME_MAX_BYTES - NAME_COUNTER_ROOM - (sizeof(PART_SUFFIX) - 1 + 1) - tail.size();
  stem = cut_utf8(stem, room);
  for (std::uint64_t n = 0;; ++n) {
    std::filesystem::path candidate = numbered(folder, stem, tail, n);
    if (entry_exists(candidate)) continue;
    if (!held_names().claim(candidate)) continue;
    std::filesystem::path part;
    int fd = create_part_file(candidate, part);
    if (fd >= 0)
      return Result<DownloadTarget>::ok(DownloadTarget(folder, stem, tail, n, std::move(part), fd));
    int error = errno;
    held_names().release(candidate);
    // Every part name of this one is taken by entries that are not ours.
    if (error == EEXIST) continue;
    return Result<DownloadTarget>::failure(os_error(error));
  }
}

std::filesystem::path part_file_path(const std::filesystem::path& target, int counter) {
  std::string name = target.filename().string();
  if (counter > 0) name += "." + std::to_string(counter);
  return target.parent_path() / (name + "." + PART_SUFFIX);
}

}  // namespace velmo::transfer

// File work of a self-update: an unnamed scratch file for the download and
// the new program written beside the old one, then renamed over it.

#include "os/linux/staged_files.hpp"

#include "framework/file_io.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velmo::linux_host {
namespace {

std::string system_text() {
  return std::strerror(errno);
}

// ".<name>.update-": what a staged file's name starts with; six random
// characters follow.
std::string staged_prefix(const std::filesystem::path& target) {
  return "." + target.filename().string() + ".update-";
}

class FdScratchFile final : public ScratchFile {
 public:
  explicit FdScratchFile(int fd) : fd_(fd) {}
  ~FdScratchFile() override { ::close(fd_); }
  FdScratchFile(const FdScratchFile&) = delete;
  FdScratchFile& operator=(const FdScratchFile&) = delete;

  bool append(std::string_view bytes) override { return write_all(fd_, bytes); }
  bool rewind() override { return ::lseek(fd_, 0, SEEK_SET) == 0; }
  std::optional<std::size_t> read(char* out, std::size_t max) override {
    for (;;) {
      ssize_t n = ::read(fd_, out, max);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return std::nullopt;
      return static_cast<std::size_t>(n);
    }
  }

 private:
  int fd_;
};

class FdStagedFile final : public StagedFile {
 public:
  FdStagedFile(int fd, std::filesystem::path path, std::filesystem::path target)
      : fd_(fd), path_(std::move(path)), target_(std::move(target)) {}
  ~FdStagedFile() override {
    ::close(fd_);
    if (!placed_) ::unlink(path_.c_str());
  }
  FdStagedFile(const FdStagedFile&) = delete;
  FdStagedFile& operator=(const FdStagedFile&) = delete;

  bool write(std::string_view bytes) override { return write_all(fd_, bytes); }

  std::optional<std::string> put_in_place() override {
    struct stat old {};
    if (::stat(target_.c_str(), &old) != 0) return system_text();
    if (::fchmod(fd_, old.st_mode & 07777) != 0) return system_text();
    if (::fsync(fd_) != 0) return system_text();
    if (::rename(path_.c_str(), target_.c_str()) != 0) return system_text();
    placed_ = true;
    // The rename itself is only durable once the folder is flushed.
    int dir = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
    return std::nullopt;
  }

 private:
  int fd_;
  std::filesystem::path path_, target_;
  bool placed_ = false;
};

}  // namespace

bool LinuxStagedFiles::folder_writable(const std::filesystem::path& folder) {
  return !folder.empty() && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

std::unique_ptr<ScratchFile> LinuxStagedFiles::scratch_in(const std::filesystem::path& folder,
                                                          std::string& error) {
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: make one and drop its name at once.
    std::string name = (folder / ".brask-velmo-download-XXXXXX").string();
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0) {
    error = system_text();
    return nullptr;
  }
  return std::make_unique<FdScratchFile>(fd);
}

std::unique_ptr<StagedFile> LinuxStagedFiles::stage_beside(const std::filesystem::path& target,
                                                           std::string& error) {
  std::string name = (target.parent_path() / (staged_prefix(target) + "XXXXXX")).string();
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    error = system_text();
    return nullptr;
  }
  // Held until the descriptor closes: in use, not a leftover.
  ::flock(fd, LOCK_EX);
  return std::make_unique<FdStagedFile>(fd, name, target);
}

void LinuxStagedFiles::remove_leftovers(const std::filesystem::path& target) {
  const std::string prefix = staged_prefix(target);
  const std::filesystem::path folder = target.parent_path();
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.rfind(prefix, 0) != 0) continue;
    // Never through a link; a file some install holds is in use.
    int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(it->path().c_str());
    ::close(fd);
  }
}

}  // namespace velmo::linux_host

// File-system calls that have no portable form.
#include "os/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>

namespace velmo::os {

int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

namespace {

// The limit the process was given, kept when it is raised: written once at
// start, before any thread or program is started.
rlimit given_open_files{};
bool open_files_raised = false;

}  // namespace

void raise_open_files_limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == limit.rlim_max) return;
  const rlimit given = limit;
  limit.rlim_cur = limit.rlim_max;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  given_open_files = given;
  open_files_raised = true;
}

void lower_to_given_open_files_limit() {
  if (open_files_raised) ::setrlimit(RLIMIT_NOFILE, &given_open_files);
}

long read_without_waiting(int fd, void* out, std::size_t count, std::uint64_t offset) {
  iovec into{out, count};
  const ssize_t n = ::preadv2(fd, &into, 1, static_cast<off_t>(offset), RWF_NOWAIT);
  return n < 0 ? -1 : static_cast<long>(n);
}

namespace {

// Opened without waiting for a writer or a device, and without following a
// link: `fd` is kept, blocking again, only when it is a regular file; else
// it is closed and -1 left with ENOENT.
int keep_if_regular(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = ENOENT;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// What an open that finds a link or any other file than a regular one at
// the end of the path answers: none of them is read.
int not_regular(int fd) {
  if (fd < 0 && errno == ELOOP) errno = ENOENT;
  return fd < 0 ? -1 : keep_if_regular(fd);
}

constexpr int READ_FLAGS = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY;

}  // namespace

int open_without_waiting(const std::filesystem::path& path) {
  open_how how{};
  how.flags = READ_FLAGS;
  how.resolve = RESOLVE_CACHED;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EINVAL)) errno = EAGAIN;
  return not_regular(static_cast<int>(fd));
}

int open_regular_file(const std::filesystem::path& path) {
  return not_regular(::open(path.c_str(), READ_FLAGS));
}

int create_fresh_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return -1;
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
}

FileNote read_file_note(int fd, const char* name, std::size_t most) {
  FileNote note;
  note.value.resize(most);
  const ssize_t n = ::fgetxattr(fd, name, note.value.data(), note.value.size());
  if (n >= 0) {
    note.state = FileNote::State::found;
    note.value.resize(static_cast<std::size_t>(n));
    return note;
  }
  note.value.clear();
  if (errno == ENODATA)
    note.state = FileNote::State::absent;
  else if (errno == ENOTSUP)
    note.state = FileNote::State::unsupported;
  else
    note.state = FileNote::State::found;  // there, but unreadable or too long: no value
  return note;
}

int write_file_note(int fd, const char* name, std::string_view value) {
  return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0 ? 0 : errno;
}

}  // namespace velmo::os

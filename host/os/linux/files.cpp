// File-system calls that have no portable form.
#include "os/files.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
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

int open_without_waiting(const std::filesystem::path& path) {
  open_how how{};
  how.flags = O_RDONLY | O_CLOEXEC;
  how.resolve = RESOLVE_CACHED;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (fd < 0 && (errno == ENOSYS || errno == EINVAL)) errno = EAGAIN;
  return static_cast<int>(fd);
}

}  // namespace velmo::os

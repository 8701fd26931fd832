#include "framework/file_io.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmo {

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // Nothing written and no error said: the piece did not go, which the
      // caller must hear as a failure with a reason.
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string os_error(int error) {
  return std::strerror(error) + std::string(" (os error ") + std::to_string(error) + ")";
}

}  // namespace velmo

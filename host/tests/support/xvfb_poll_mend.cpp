// Loaded into the test sessions' Xvfb (with-session.sh) to mend a flaw of
// the X server 21.1 that Debian 12 ships: when a write to a client fails
// (the client went away with replies or events still owed to it), the
// server closes the client's socket without taking it out of its own poll
// list. The kernel drops the closed descriptor from the epoll set, but the
// server still holds an entry for its number, so the next client accepted
// on that number is only ever modified, never added, and is never read: it
// waits in XOpenDisplay for good. Seen as a program restarted within a
// journey that never showed a window.
//
// A modify of a descriptor the epoll set does not hold is exactly that
// case; adding it with the same interest and data is what the server meant.
#include <dlfcn.h>
#include <sys/epoll.h>

#include <cerrno>

namespace {

using EpollCtl = int (*)(int, int, int, epoll_event*);

EpollCtl real_epoll_ctl() {
  static const auto real = reinterpret_cast<EpollCtl>(dlsym(RTLD_NEXT, "epoll_ctl"));
  return real;
}

}  // namespace

extern "C" int epoll_ctl(int epoll_fd, int op, int fd, epoll_event* event) {
  const int result = real_epoll_ctl()(epoll_fd, op, fd, event);
  if (result == -1 && errno == ENOENT && op == EPOLL_CTL_MOD) {
    return real_epoll_ctl()(epoll_fd, EPOLL_CTL_ADD, fd, event);
  }
  return result;
}

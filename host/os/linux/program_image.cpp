// The running program's file and its restart in place: the same process,
// a new image, the same arguments and environment.

#include "os/linux/program_image.hpp"

#include <fcntl.h>
#include <gio/gio.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/deep_links.hpp"
#include "os/files.hpp"

namespace velmo::linux_host {
namespace {

std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Every descriptor but the standard three closes when the new image starts:
// a listening socket or a bus connection kept open would outlive us.
void close_on_exec_from(int first) {
  if (::syscall(SYS_close_range, first, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  std::vector<int> fds;
  if (GDir* dir = g_dir_open("/proc/self/fd", 0, nullptr)) {
    while (const char* name = g_dir_read_name(dir)) fds.push_back(std::atoi(name));
    g_dir_close(dir);
  }
  for (int fd : fds) {
    if (fd < first) continue;
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
  }
}

// The new image asks for the single-instance name as it starts; if we
// still held it, it would pass its arguments to us and exit.
void give_up_bus_name(const std::string& bus_name) {
  GApplication* app = g_application_get_default();
  GDBusConnection* bus = app ? g_application_get_dbus_connection(app) : nullptr;
  if (!bus) return;
  GVariant* answer = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
      g_variant_new("(s)", bus_name.c_str()), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
      nullptr, nullptr);
  if (answer) g_variant_unref(answer);
  g_dbus_connection_flush_sync(bus, nullptr, nullptr);
}

class RunningImage final : public ProgramImage {
 public:
  explicit RunningImage(std::string bus_name) : bus_name_(std::move(bus_name)) {
    std::error_code ec;
    file_ = std::filesystem::read_symlink("/proc/self/exe", ec);
    args_ = restart_arguments(own_arguments());
    if (args_.empty()) args_.push_back(file_.string());
  }

  std::filesystem::path file() const override { return file_; }

  std::string start_again() override {
    if (file_.empty()) return "The program's own file is unknown.";
    give_up_bus_name(bus_name_);
    close_on_exec_from(3);
    // The new program starts as this one was started, and raises its own.
    os::lower_to_given_open_files_limit();
    std::vector<char*> argv;
    for (auto& a : args_) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(file_.c_str(), argv.data());
    return std::strerror(errno);
  }

 private:
  std::string bus_name_;
  std::filesystem::path file_;
  std::vector<std::string> args_;
};

}  // namespace

std::shared_ptr<ProgramImage> running_program_image(const std::string& bus_name) {
  return std::make_shared<RunningImage>(bus_name);
}

}  // namespace velmo::linux_host

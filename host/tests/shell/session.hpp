#pragma once

#include <gio/gio.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace velmo::session {

// Runs the default main context until `done` holds; false when it still does
// not after a long safety margin (a hung program, not a slow one).
bool wait_until(const std::function<bool()>& done);

// A private connection to the test session's bus.
GDBusConnection* connect_session_bus();

// The program under test, started with the given arguments.
class Program {
 public:
  explicit Program(std::vector<std::string> args);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  bool exited() const { return exit_status_.has_value(); }
  // The exit code once it has ended normally; nullopt while running or when
  // it died of a signal.
  std::optional<int> exit_code() const;
  bool wait_exit();

 private:
  pid_t pid_ = 0;
  guint watch_ = 0;
  std::optional<int> exit_status_;
};

// The top-level X11 window of a process, titled `title`, seen from outside.
class X11Windows {
 public:
  X11Windows();
  ~X11Windows();
  // 0 when the process (any process for pid 0) has no such window.
  unsigned long find(pid_t pid, const std::string& title);
  bool viewable(unsigned long window);
  // Where the window lies on the screen and its size; all zero when unknown.
  struct Placement {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Placement placement(unsigned long window);
  // The smallest size the window lets a window manager give it, from its
  // size hints; nothing when it sets none.
  std::optional<std::pair<int, int>> min_size(unsigned long window);
  std::pair<int, int> screen_size();
  // Asks the window to close as a window manager's close button does.
  void request_close(unsigned long window);

 private:
  void* display_;
};

// Runs a command in the program the way its page does.
struct ProbeAnswer {
  bool ok = false;
  nlohmann::json value;
  std::string error;
};
ProbeAnswer invoke(GDBusConnection* bus, const std::string& command,
                   const nlohmann::json& args = nlohmann::json::object());

// Whether the program's single-instance name is owned on the bus.
bool name_has_owner(GDBusConnection* bus, const std::string& name);

}  // namespace velmo::session

#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/shell/notifier_watcher.hpp"
#include "tests/shell/session.hpp"

namespace velmo::session {

// The program running in this test's private session, with a notifier
// watcher in place before it starts.
class RunningProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    bus = connect_session_bus();
    ASSERT_NE(bus, nullptr) << "no session bus: run under with-session.sh";
    watcher = std::make_unique<NotifierWatcher>(bus);
    ASSERT_TRUE(wait_until([&] { return watcher->owns_name(); }));
  }

  void TearDown() override {
    program.reset();
    watcher.reset();
    if (bus) {
      g_dbus_connection_close_sync(bus, nullptr, nullptr);
      g_object_unref(bus);
    }
  }

  // Starts the first instance and waits until it is set up: its window is
  // shown and its tray icon has registered.
  void start(std::vector<std::string> args = {}) {
    program = std::make_unique<Program>(std::move(args));
    ASSERT_TRUE(wait_until([&] { return !watcher->items().empty() || program->exited(); }));
    ASSERT_FALSE(program->exited()) << "the program ended during start-up";
    item = watcher->items().front();
    ASSERT_TRUE(wait_until([&] { return (window = windows.find(program->pid(), "Velmo")) != 0; }));
    ASSERT_TRUE(wait_until([&] { return windows.viewable(window); }));
  }

  // Launches the program again and answers its exit code.
  std::optional<int> launch_again(std::vector<std::string> args) {
    Program second(std::move(args));
    if (!second.wait_exit()) return std::nullopt;
    // It opened no window of its own.
    EXPECT_EQ(windows.find(second.pid(), "Velmo"), 0ul);
    return second.exit_code();
  }

  void close_window() {
    windows.request_close(window);
    ASSERT_TRUE(wait_until([&] { return !windows.viewable(window); }));
  }

  bool window_shown() { return windows.viewable(window); }

  GDBusConnection* bus = nullptr;
  std::unique_ptr<NotifierWatcher> watcher;
  std::unique_ptr<Program> program;
  X11Windows windows;
  std::string item;
  unsigned long window = 0;
};

}  // namespace velmo::session

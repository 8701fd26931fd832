#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>

#include "framework/command.hpp"

namespace velmo::linux_host {

// Lets a test on the session bus run commands the way the page does, to see
// state that only the page could see otherwise (the link queue, the tray
// tooltip). Exists only in test builds, and only when the environment asks
// for it with VELMO_COMMAND_PROBE=1.
using CommandRunner = std::function<void(Invocation, Responder)>;

class CommandProbe {
 public:
  CommandProbe(GDBusConnection* bus, CommandRunner run);
  ~CommandProbe();
  CommandProbe(const CommandProbe&) = delete;
  CommandProbe& operator=(const CommandProbe&) = delete;

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                      GVariant*, GDBusMethodInvocation*, gpointer);
  GDBusConnection* bus_;
  GDBusNodeInfo* info_ = nullptr;
  guint registration_ = 0;
  CommandRunner run_;
};

}  // namespace velmo::linux_host

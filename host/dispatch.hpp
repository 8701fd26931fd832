#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.hpp"
#include "platform/command.hpp"

namespace velmo {

enum class RunsOn { main_thread, task };

using CommandBody = std::function<Reply(App&, const Invocation&)>;

struct CommandEntry {
  std::string name;
  RunsOn runs_on;
  CommandBody body;
};

// The commands the page may call, matched exactly and case-sensitively.
class CommandTable {
 public:
  void add(std::string name, RunsOn runs_on, CommandBody body);
  const CommandEntry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<CommandEntry> entries_;
};

// Every command of this build.
const CommandTable& command_table();

// The commands whose whole body lives in the dispatcher, and the message-link take.
void add_inline_commands(CommandTable& table);

// Runs main-thread commands inline and starts task commands on the runtime;
// answers through `respond` exactly once.
void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond);

// Tooltip text for an unread count.
std::string unread_tooltip(std::uint32_t count);

// The JSON text of `app_environment`, members in order.
std::string app_environment_text();

}  // namespace velmo

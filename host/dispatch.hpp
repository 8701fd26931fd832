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

// Every command of this build (host/command_table.cpp).
const CommandTable& command_table();

// Runs main-thread commands inline and starts task commands on the runtime;
// answers through `respond` exactly once.
void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond);

}  // namespace velmo

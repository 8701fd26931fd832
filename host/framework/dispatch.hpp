#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/command.hpp"
#include "framework/runtime.hpp"
#include "os/app.hpp"

namespace velmo {

enum class RunsOn { main_thread, task };

// A short command run on the main thread inside the dispatcher.
using CommandBody = std::function<Reply(App&, const Invocation&)>;
// A main-thread command whose answer may come later (it starts work that
// reports back on the main thread); it answers through the responder once.
using DeferredBody = std::function<void(App&, const Invocation&, Responder)>;
// A task: a coroutine on the runtime.
using TaskBody = std::function<Task<Reply>(App&, Invocation)>;

struct CommandEntry {
  std::string name;
  RunsOn runs_on;
  DeferredBody main;  // main-thread commands
  TaskBody task;      // task commands
};

// A body written to block (it waits on the network or the disk itself), run
// as a task on the pool for blocking work so no command worker waits.
TaskBody on_blocking_pool_body(CommandBody body);

// The commands the page may call, matched exactly and case-sensitively.
class CommandTable {
 public:
  void add(std::string name, CommandBody body);
  void add_deferred(std::string name, DeferredBody body);
  void add_task(std::string name, TaskBody body);
  const CommandEntry* find(std::string_view name) const;
  std::vector<std::string> names() const;

 private:
  std::vector<CommandEntry> entries_;
};

// Every command of this build (host/command_table.cpp).
const CommandTable& command_table();

// Runs main-thread commands inline and starts task commands on the runtime;
// answers through `respond` exactly once, whatever a body throws.
void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond);

// The answer of a body that failed with `error` (an exception of any kind).
Reply failure_of(std::exception_ptr error);

}  // namespace velmo

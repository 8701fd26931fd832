#include "dispatch.hpp"

#include "platform/runtime.hpp"

namespace velmo {

void CommandTable::add(std::string name, RunsOn runs_on, CommandBody body) {
  entries_.push_back({std::move(name), runs_on, std::move(body)});
}

const CommandEntry* CommandTable::find(std::string_view name) const {
  for (const auto& e : entries_)
    if (e.name.size() == name.size() && e.name == name) return &e;
  return nullptr;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

namespace {

Reply run_body(App& app, const CommandEntry& entry, const Invocation& inv) {
  try {
    return entry.body(app, inv);
  } catch (const ArgError& e) {
    return Reply::failure(e.what());
  } catch (const std::exception& e) {
    // A body that fails unexpectedly still answers, once.
    return Reply::failure(e.what());
  }
}

}  // namespace

void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond) {
  const CommandEntry* entry = table.find(invocation.name);
  if (!entry) {
    respond(Reply::failure("Command " + invocation.name + " not found"));
    return;
  }
  if (entry->runs_on == RunsOn::main_thread) {
    respond(run_body(app, *entry, invocation));
    return;
  }
  Runtime::get().spawn([&app, entry, inv = std::move(invocation), respond = std::move(respond)] {
    respond(run_body(app, *entry, inv));
  });
}

}  // namespace velmo

#include "framework/dispatch.hpp"

#include <atomic>
#include <memory>

namespace velmo {

void CommandTable::add(std::string name, CommandBody body) {
  entries_.push_back({std::move(name), RunsOn::main_thread,
                      [body = std::move(body)](App& app, const Invocation& inv, Responder respond) {
                        respond(body(app, inv));
                      },
                      nullptr});
}

void CommandTable::add_deferred(std::string name, DeferredBody body) {
  entries_.push_back({std::move(name), RunsOn::main_thread, std::move(body), nullptr});
}

void CommandTable::add_task(std::string name, TaskBody body) {
  entries_.push_back({std::move(name), RunsOn::task, nullptr, std::move(body)});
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
Task<Reply> run_blocking(CommandBody body, App& app, Invocation inv) {
  auto run = [&] { return body(app, inv); };
  co_return co_await on_blocking_pool(run);
}
}  // namespace

TaskBody on_blocking_pool_body(CommandBody body) {
  return [body = std::move(body)](App& app, Invocation inv) {
    return run_blocking(body, app, std::move(inv));
  };
}

Reply failure_of(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    // ArgError included: its text is the whole answer.
    return Reply::failure(e.what());
  } catch (...) {
    return Reply::failure("The command failed.");
  }
}

namespace {

// Passes on the first answer only.
Responder once(Responder respond) {
  auto answered = std::make_shared<std::atomic<bool>>(false);
  return [answered, respond = std::move(respond)](Reply r) {
    if (!answered->exchange(true)) respond(std::move(r));
  };
}

}  // namespace

void invoke_handler(App& app, const CommandTable& table, Invocation invocation, Responder respond) {
  const CommandEntry* entry = table.find(invocation.name);
  if (!entry) {
    respond(Reply::failure("Command " + invocation.name + " not found"));
    return;
  }
  if (entry->runs_on == RunsOn::main_thread) {
    Responder answer = once(std::move(respond));
    try {
      entry->main(app, invocation, answer);
    } catch (...) {
      answer(failure_of(std::current_exception()));
    }
    return;
  }
  boost::asio::co_spawn(
      Runtime::get().executor(),
      [&app, entry, inv = std::move(invocation)]() mutable -> Task<Reply> {
        co_return co_await entry->task(app, std::move(inv));
      },
      [respond = std::move(respond)](std::exception_ptr error, Reply reply) {
        respond(error ? failure_of(error) : std::move(reply));
      });
}

}  // namespace velmo

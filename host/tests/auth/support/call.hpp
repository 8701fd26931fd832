#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "dispatch.hpp"

namespace velmo::testing {

// Runs a command through the dispatcher and waits for its one answer.
inline Reply call_command(App& app, Invocation inv) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  auto once = std::make_shared<std::atomic<int>>(0);
  invoke_handler(app, command_table(), std::move(inv), [&answer, once](Reply r) {
    if (once->fetch_add(1) == 0) answer.set_value(std::move(r));
  });
  return future.get();
}

inline Reply call(App& app, const std::string& name, Json args = Json::object()) {
  Invocation inv;
  inv.name = name;
  inv.args = std::move(args);
  return call_command(app, std::move(inv));
}

inline Reply call_raw(App& app, const std::string& name, std::string body,
                      std::map<std::string, std::string> headers) {
  Invocation inv;
  inv.name = name;
  inv.raw = true;
  inv.body = std::move(body);
  inv.headers = std::move(headers);
  return call_command(app, std::move(inv));
}

}  // namespace velmo::testing

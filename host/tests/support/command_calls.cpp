#include "tests/support/command_calls.hpp"

#include <atomic>
#include <future>
#include <memory>

namespace velmo::testing {

Invocation json_call(const std::string& name, Json args) {
  Invocation inv;
  inv.name = name;
  inv.args = std::move(args);
  return inv;
}

Invocation bytes_call(const std::string& name, std::string body,
                      std::map<std::string, std::string> headers) {
  Invocation inv;
  inv.name = name;
  inv.raw = true;
  inv.body = std::move(body);
  inv.headers = std::move(headers);
  return inv;
}

Reply call(App& app, Invocation inv) {
  std::promise<Reply> answer;
  auto future = answer.get_future();
  auto once = std::make_shared<std::atomic<int>>(0);
  invoke_handler(app, command_table(), std::move(inv), [&answer, once](Reply r) {
    if (once->fetch_add(1) == 0) answer.set_value(std::move(r));
  });
  return future.get();
}

Reply call(App& app, const std::string& name, Json args) {
  return call(app, json_call(name, std::move(args)));
}

Reply call_raw(App& app, const std::string& name, std::string body,
               std::map<std::string, std::string> headers) {
  return call(app, bytes_call(name, std::move(body), std::move(headers)));
}

}  // namespace velmo::testing

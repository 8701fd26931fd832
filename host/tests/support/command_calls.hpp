#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <map>
#include <string>

#include "framework/dispatch.hpp"
#include "framework/runtime.hpp"

namespace velmo::testing {

// Runs a coroutine on the runtime and waits for its value, as a command
// task or a media request runs.
template <typename T>
T run(Task<T> task) {
  return boost::asio::co_spawn(Runtime::get().executor(), std::move(task), boost::asio::use_future)
      .get();
}
inline void run(Task<void> task) {
  boost::asio::co_spawn(Runtime::get().executor(), std::move(task), boost::asio::use_future).get();
}

// A command call with JSON arguments, as the page sends most of them.
Invocation json_call(const std::string& name, Json args = Json::object());
// A command call that carries raw bytes and request headers.
Invocation bytes_call(const std::string& name, std::string body,
                      std::map<std::string, std::string> headers);

// Calls a command the way the page does, through the program's command
// table, and waits for its answer. Only the first answer counts: the waiting
// side is gone after it.
Reply call(App& app, Invocation inv);
Reply call(App& app, const std::string& name, Json args = Json::object());
Reply call_raw(App& app, const std::string& name, std::string body,
               std::map<std::string, std::string> headers);

}  // namespace velmo::testing

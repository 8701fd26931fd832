#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "framework/command.hpp"
#include "os/app.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer::testing {

using CommandFn = Task<Reply> (*)(App&, Invocation);

using velmo::testing::bytes_call;
using velmo::testing::json_call;

// Starts a command body on the runtime, as the dispatcher does.
std::future<Reply> start(CommandFn fn, App& app, Invocation inv);

// The payloads of the events of one name, in the order emitted.
std::vector<Json> events_named(velmo::testing::FakeApp& app, const std::string& name);

// The app's transfers trust the test certificate and save into `downloads`
// (nullopt: there is no Downloads folder). Answers the app's desktop, which
// records what it was asked to do.
velmo::testing::FakeDesktop* use_test_settings(velmo::testing::FakeApp& app,
                                               std::optional<std::filesystem::path> downloads);

// "ok" with the JSON text of the answer, or "error: " and its message.
std::string outcome(const Reply& reply);

}  // namespace velmo::transfer::testing

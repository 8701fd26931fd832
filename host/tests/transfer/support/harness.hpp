#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "commands/transfer/settings.hpp"
#include "platform/command.hpp"
#include "tests/fake_app.hpp"
#include "tests/support/command_calls.hpp"

namespace velmo::transfer::testing {

using CommandFn = Reply (*)(App&, const Invocation&);

using velmo::testing::bytes_call;
using velmo::testing::json_call;

// Runs a command body on a thread of its own, as a runtime task would.
std::future<Reply> start(CommandFn fn, App& app, Invocation inv);

// The payloads of the events of one name, in the order emitted.
std::vector<Json> events_named(velmo::testing::FakeApp& app, const std::string& name);

// Records what the desktop was asked to do.
class FakeDesktop : public Desktop {
 public:
  std::optional<std::string> open_default(const std::filesystem::path& file) override;
  std::optional<std::string> show_item(const std::filesystem::path& entry) override;
  std::vector<std::string> calls();

 private:
  std::mutex mutex_;
  std::vector<std::string> calls_;
};

// Transfers trust the test certificate and save into `downloads` (nullopt:
// there is no Downloads folder).
std::shared_ptr<FakeDesktop> use_test_settings(std::optional<std::filesystem::path> downloads);

// "ok" with the JSON text of the answer, or "error: " and its message.
std::string outcome(const Reply& reply);

}  // namespace velmo::transfer::testing

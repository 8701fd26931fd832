#include "support/harness.hpp"

#include <thread>

namespace velmo::transfer::testing {

std::future<Reply> start(CommandFn fn, App& app, Invocation inv) {
  std::packaged_task<Reply()> task([fn, &app, inv = std::move(inv)] {
    try {
      return fn(app, inv);
    } catch (const ArgError& e) {
      return Reply::failure(e.what());
    }
  });
  std::future<Reply> result = task.get_future();
  std::thread(std::move(task)).detach();
  return result;
}

std::vector<Json> events_named(velmo::testing::FakeApp& app, const std::string& name) {
  std::lock_guard lock(app.mutex_);
  std::vector<Json> out;
  for (const auto& [event, payload] : app.events)
    if (event == name) out.push_back(payload);
  return out;
}

std::optional<std::string> FakeDesktop::open_default(const std::filesystem::path& file) {
  std::lock_guard lock(mutex_);
  calls_.push_back("open " + file.string());
  return std::nullopt;
}

std::optional<std::string> FakeDesktop::show_item(const std::filesystem::path& entry) {
  std::lock_guard lock(mutex_);
  calls_.push_back("show " + entry.string());
  return std::nullopt;
}

std::vector<std::string> FakeDesktop::calls() {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::shared_ptr<FakeDesktop> use_test_settings(std::optional<std::filesystem::path> downloads) {
  auto desktop = std::make_shared<FakeDesktop>();
  TransferSettings settings;
  settings.extra_ca_file = VELMO_TEST_CERT;
  settings.downloads_folder = [downloads] { return downloads; };
  settings.desktop = desktop;
  velmo::transfer::testing::use_transfer_settings(settings);
  return desktop;
}

std::string outcome(const Reply& reply) {
  return reply.ok ? "ok " + reply.dump() : "error: " + reply.error;
}

}  // namespace velmo::transfer::testing

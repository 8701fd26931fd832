#include "support/harness.hpp"

#include <thread>

#include "framework/http_client.hpp"

namespace velmo::transfer::testing {

std::future<Reply> start(CommandFn fn, App& app, Invocation inv) {
  auto answer = std::make_shared<std::promise<Reply>>();
  std::future<Reply> result = answer->get_future();
  boost::asio::co_spawn(Runtime::get().executor(), fn(app, std::move(inv)),
                        [answer](std::exception_ptr error, Reply reply) {
                          answer->set_value(error ? failure_of(error) : std::move(reply));
                        });
  return result;
}

std::vector<Json> events_named(velmo::testing::FakeApp& app, const std::string& name) {
  std::lock_guard lock(app.mutex_);
  std::vector<Json> out;
  for (const auto& [event, payload] : app.events)
    if (event == name) out.push_back(payload);
  return out;
}

velmo::testing::FakeDesktop* use_test_settings(velmo::testing::FakeApp& app,
                                               std::optional<std::filesystem::path> downloads) {
  app.state().manage(std::make_shared<TestTrustAnchors>(TestTrustAnchors{VELMO_TEST_CERT}));
  std::lock_guard lock(app.desktop_.mutex);
  app.desktop_.downloads_folder = std::move(downloads);
  return &app.desktop_;
}

std::string outcome(const Reply& reply) {
  return reply.ok ? "ok " + reply.dump() : "error: " + reply.error;
}

}  // namespace velmo::transfer::testing

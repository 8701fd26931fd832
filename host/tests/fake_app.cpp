#include "tests/fake_app.hpp"

#include "commands/auth/auth_flow.hpp"
#include "framework/quit.hpp"
#include "lib.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo::testing {

FakeApp::FakeApp() {
  ContextInputs inputs;
  inputs.assets = &assets::embedded_assets();
  context_ = std::make_shared<AppContext>(build_context(inputs));
  manage_state(state_);
  // What the program's start adds to that state: the restart it reads once
  // its event loop has ended.
  state_.manage(std::make_shared<RestartAfterQuit>());
}

FakeApp::~FakeApp() {
  state_.manage(std::make_shared<CredentialLine>());
}

void FakeApp::use_service(const std::string& api_base, const std::string& site_origin) {
  auto& service = state_.get<Service>();
  ServiceConfig config = service.config();
  config.api_base = api_base;
  if (!site_origin.empty()) config.site_origin = site_origin;
  service.configure(std::move(config));
}

void FakeApp::set_api_timeout(std::chrono::milliseconds limit) {
  auto& service = state_.get<Service>();
  ServiceConfig config = service.config();
  config.api_timeout = limit;
  service.configure(std::move(config));
}

void FakeApp::set_sign_in_timeout(std::chrono::milliseconds limit) {
  auto& service = state_.get<Service>();
  ServiceConfig config = service.config();
  config.sign_in_timeout = limit;
  service.configure(std::move(config));
}

void FakeApp::set_callback_read_timeout(std::chrono::milliseconds limit) {
  auto& service = state_.get<Service>();
  ServiceConfig config = service.config();
  config.callback_read_timeout = limit;
  service.configure(std::move(config));
}

int FakeApp::running_sign_in_tasks() {
  auto& flow = state_.get<AuthFlow>();
  std::lock_guard lock(flow.mutex);
  return flow.running_tasks;
}

}  // namespace velmo::testing

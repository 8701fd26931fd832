#include "tests/fake_app.hpp"

#include "commands/auth_flow.hpp"
#include "commands/pending_update.hpp"

namespace velmo::testing {

FakeApp::FakeApp() {
  ContextInputs inputs;
  inputs.assets = &assets::embedded_assets();
  context_ = std::make_shared<AppContext>(build_context(inputs));
  state_.manage(std::make_shared<AuthFlow>());
  state_.manage(std::make_shared<PendingUpdate>());
}

}  // namespace velmo::testing

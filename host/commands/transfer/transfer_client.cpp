#include "commands/transfer/transfer_client.hpp"

#include "os/app.hpp"
#include "service/service.hpp"

namespace velmo::transfer {

HttpSettings transfer_client(App& app) {
  HttpSettings settings;
  settings.user_agent = USER_AGENT;
  settings.connect_limit = std::chrono::seconds(20);
  settings.receive_buffer = 256L * 1024;
  settings.send_buffer = 512L * 1024;
#ifdef VELMO_TEST_BUILD
  if (app.state().has<TestTrustAnchors>())
    settings.extra_ca_file = app.state().get<TestTrustAnchors>().pem_file;
#else
  (void)app;
#endif
  return settings;
}

}  // namespace velmo::transfer

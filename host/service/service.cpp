#include "service/service.hpp"

#include "context/constants.hpp"
#include "os/app.hpp"

namespace velmo {

ServiceConfig ServiceConfig::of_this_build() {
  return ServiceConfig{channel::API_BASE, channel::SITE_ORIGIN, API_TIMEOUT, SIGN_IN_TIMEOUT,
                       CALLBACK_READ_TIMEOUT};
}

ServiceConfig service_config(App& app) {
  return app.state().get<Service>().config();
}

}  // namespace velmo

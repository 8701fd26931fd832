#pragma once

#include <optional>
#include <string>

namespace velmo {

// The service's REST base (every API path is appended to it) and its web
// site's origin, as fixed for this build's release channel.
std::string api_base();
std::string site_origin();

// Test seam: points the host at a local server instead of the build's
// service. An empty optional restores the build's value.
void override_service_urls_for_testing(std::optional<std::string> api_base,
                                       std::optional<std::string> site_origin);

}  // namespace velmo

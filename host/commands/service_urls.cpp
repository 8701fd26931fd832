#include "commands/service_urls.hpp"

#include <mutex>

#include "context/constants.hpp"

namespace velmo {
namespace {

struct Overrides {
  std::mutex mutex;
  std::optional<std::string> api_base, site_origin;
};

Overrides& overrides() {
  static Overrides o;
  return o;
}

}  // namespace

std::string api_base() {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  return o.api_base.value_or(channel::API_BASE);
}

std::string site_origin() {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  return o.site_origin.value_or(channel::SITE_ORIGIN);
}

void override_service_urls_for_testing(std::optional<std::string> api_base,
                                       std::optional<std::string> site_origin) {
  auto& o = overrides();
  std::lock_guard lock(o.mutex);
  o.api_base = std::move(api_base);
  o.site_origin = std::move(site_origin);
}

}  // namespace velmo

#include "context/app_context.hpp"

#include <stdexcept>

#include "context/constants.hpp"

namespace velmo {

const WindowSettings* AppContext::window(std::string_view label) const {
  for (const auto& w : windows)
    if (w.label == label) return &w;
  return nullptr;
}

std::vector<std::string> AppContext::script_digests_for(std::string_view) const {
  return global_script_digests;
}

AppContext build_context(const ContextInputs& inputs) {
  AppContext ctx;
  auto version = SemVer::parse(inputs.version);
  if (!version) throw std::logic_error("invalid version");
  ctx.version = *version;
  ctx.windows.push_back(WindowSettings{});
  ctx.csp = production_csp();
  ctx.dev_csp = development_csp();
  ctx.plugins = {
      {"deep-link", {{"desktop", {{"schemes", {"velmo"}}}}}},
      {"updater", {{"pubkey", channel::UPDATER_PUBKEY}}},
  };
  ctx.permissions = resolve_grant(plugin_catalogue(), main_capability());
  ctx.default_window_icon = load_default_icon();
  ctx.assets = inputs.assets;
  ctx.global_script_digests = inputs.global_script_digests;
  return ctx;
}

AppContext context_thread_body(const ContextInputs& inputs) {
  return build_context(inputs);
}

}  // namespace velmo

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context/assets.hpp"
#include "context/csp.hpp"
#include "context/plugin_grant.hpp"
#include "context/semver.hpp"
#include "context/version.hpp"

namespace velmo {

struct WindowSettings {
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::string title = "Velmo";
  int width = 1280, height = 820;
  int min_width = 900, min_height = 600;
  bool center = true;
  // Off: dropped files reach the page as ordinary HTML drag-and-drop.
  bool drag_drop_handler = false;
};

struct PackageInfo {
  std::string product_name = "Velmo";
  std::string package_name = "Velmo";
  std::string authors;
  std::string description = "Brask Velmo \u2014 Torvane's team chat and velmos";
  std::string build_package_name = "brask-velmo";
};

struct Icon {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
};

struct BuildSettings {
  std::string dev_url = "http://localhost:1420/";
  std::string frontend_dist = "../dist";
  std::vector<std::string> bundle_icons{"icons/32x32.png", "icons/128x128.png",
                                        "icons/128x128@2x.png", "icons/icon.icns",
                                        "icons/icon.ico"};
};

// Everything the host is configured from; built once at start, read-only after.
struct AppContext {
  std::string identifier = "com.torvane.velmo";
  SemVer version;
  PackageInfo package;
  BuildSettings build;
  std::vector<WindowSettings> windows;
  CspPolicy csp;
  CspPolicy dev_csp;
  nlohmann::json plugins;
  // Which plug-in commands the page may run.
  PluginGrant permissions;
  std::optional<Icon> default_window_icon;
  const assets::AssetTable* assets = nullptr;
  // Digests of the scripts the host places into every page; added to
  // script-src of every HTML answer.
  std::vector<std::string> global_script_digests;

  const WindowSettings* window(std::string_view label) const;
  // Script digests for one page: the global ones, then the page's own (none).
  std::vector<std::string> script_digests_for(std::string_view page) const;
};

// What start-up captures for the context thread.
struct ContextInputs {
  std::string version = build::VERSION;
  const assets::AssetTable* assets = nullptr;
  std::vector<std::string> global_script_digests;
};

AppContext build_context(const ContextInputs& inputs);
AppContext context_thread_body(const ContextInputs& inputs);

// The default window icon decoded from the embedded PNG; none on any failure.
std::optional<Icon> load_default_icon();

}  // namespace velmo

#include "context/plugin_grant.hpp"

#include <algorithm>
#include <functional>
#include <set>
#include <stdexcept>

#include "framework/text.hpp"
#include "os/text.hpp"

namespace velmo {
namespace {

using Commands = std::vector<std::string>;

std::string dashed(std::string command) {
  std::replace(command.begin(), command.end(), '_', '-');
  return command;
}

std::vector<std::string> allow_all(const Commands& commands) {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back("allow-" + dashed(c));
  return out;
}

Commands joined(Commands a, const Commands& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A plug-in whose default set allows exactly `granted`; `closed` are its
// other commands, which nothing grants.
PluginManifest manifest(std::string name, const Commands& granted, const Commands& closed = {}) {
  PluginManifest m;
  m.name = std::move(name);
  m.commands = joined(granted, closed);
  m.sets["default"] = allow_all(granted);
  return m;
}

// The key of a manifest in full command names: "core:window" -> "window".
std::string plugin_key(std::string_view manifest) {
  constexpr std::string_view core = "core:";
  if (manifest.substr(0, core.size()) == core) manifest.remove_prefix(core.size());
  return std::string(manifest);
}

}  // namespace

std::vector<std::string> PluginManifest::permissions() const {
  std::vector<std::string> out;
  for (const auto& c : commands) out.push_back("allow-" + dashed(c));
  for (const auto& c : commands) out.push_back("deny-" + dashed(c));
  for (const auto& [set, _] : sets) out.push_back(set);
  for (const auto& [scope, _] : url_scopes) out.push_back(scope);
  return out;
}

bool glob_match(std::string_view pattern, std::string_view text) {
  // Greedy match with one backtrack point: enough for `*` alone.
  std::size_t p = 0, t = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool UrlScope::allows(std::string_view url) const {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  std::string text(url);
  std::optional<os::UriParts> parts = os::uri_parts(text);
  if (!parts) return false;
  const bool has_host = parts->has_host;
  const std::string scheme = ascii_lower(parts->scheme);
  // Web URLs need an authority: "http:" or "http:x" is no web address.
  if ((scheme == "http" || scheme == "https") &&
      (!has_host || text.compare(scheme.size(), 3, "://") != 0))
    return false;
  std::string normal = scheme + text.substr(scheme.size());
  auto matches = [&](const std::string& pattern) { return glob_match(pattern, normal); };
  if (std::any_of(deny.begin(), deny.end(), matches)) return false;
  return std::any_of(allow.begin(), allow.end(), matches);
}

std::string plugin_refusal(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

PluginGrant::Decision PluginGrant::check(std::string_view name,
                                         std::optional<std::string_view> window, bool local) const {
  std::string key(name);
  if (denied.count(key)) return {};
  auto it = allowed.find(key);
  if (it == allowed.end() || !window) return {};
  const CommandResolution& r = it->second;
  if (r.local_only && !local) return {};
  bool window_ok = std::any_of(r.windows.begin(), r.windows.end(),
                               [&](const std::string& p) { return glob_match(p, *window); });
  if (!window_ok) return {};
  return {true, r.scope ? &scopes[*r.scope] : nullptr};
}

std::vector<PluginManifest> plugin_catalogue() {
  std::vector<PluginManifest> c;
  c.push_back(
      manifest("core:app",
               {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                "supports_multiple_windows", "version", "host_version"},
               {"app_hide", "app_show", "exit", "set_app_theme", "set_dock_visibility",
                "fetch_data_store_identifiers", "remove_data_store", "default_window_icon"}));
  c.push_back(manifest("core:event", {"emit", "emit_to", "listen", "unlisten"}));
  c.push_back(manifest("core:image", {"from_bytes", "from_path", "new", "rgba", "size"}));
  c.push_back(manifest("core:menu", {"append",
                                     "create_default",
                                     "get",
                                     "insert",
                                     "is_checked",
                                     "is_enabled",
                                     "items",
                                     "new",
                                     "popup",
                                     "prepend",
                                     "remove",
                                     "remove_at",
                                     "set_accelerator",
                                     "set_as_app_menu",
                                     "set_as_help_menu_for_nsapp",
                                     "set_as_window_menu",
                                     "set_as_windows_menu_for_nsapp",
                                     "set_checked",
                                     "set_enabled",
                                     "set_icon",
                                     "set_text",
                                     "text"}));
  c.push_back(manifest("core:path", {"basename", "dirname", "extname", "is_absolute", "join",
                                     "normalize", "resolve", "resolve_directory"}));
  c.push_back(manifest("core:resources", {"close"}));
  c.push_back(
      manifest("core:tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                             "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                             "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}));
  c.push_back(
      manifest("core:webview",
               {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
               {"create_webview", "create_webview_window", "webview_close", "webview_hide",
                "webview_show", "set_webview_position", "set_webview_size", "set_webview_focus",
                "set_webview_zoom", "set_webview_background_color", "set_webview_auto_resize",
                "reparent", "print", "clear_all_browsing_data"}));
  // The window part's default reads the window; set_focus and show are
  // granted one by one.
  PluginManifest window = manifest(
      "core:window",
      {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
       "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
       "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
       "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
       "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
       "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
       "scale_factor",       "scene_identifier",   "theme",           "title"},
      {"set_focus",
       "show",
       "create",
       "destroy",
       "close",
       "hide",
       "center",
       "minimize",
       "unminimize",
       "maximize",
       "unmaximize",
       "toggle_maximize",
       "set_title",
       "set_size",
       "set_min_size",
       "set_max_size",
       "set_position",
       "set_fullscreen",
       "set_decorations",
       "set_shadow",
       "set_always_on_top",
       "set_always_on_bottom",
       "set_resizable",
       "set_maximizable",
       "set_minimizable",
       "set_closable",
       "set_enabled",
       "set_focusable",
       "set_skip_taskbar",
       "set_content_protected",
       "set_cursor_grab",
       "set_cursor_visible",
       "set_cursor_icon",
       "set_cursor_position",
       "set_ignore_cursor_events",
       "set_effects",
       "set_progress_bar",
       "set_badge_count",
       "set_badge_label",
       "set_overlay_icon",
       "set_icon",
       "set_theme",
       "set_background_color",
       "set_title_bar_style",
       "set_visible_on_all_workspaces",
       "request_user_attention",
       "start_dragging",
       "start_resize_dragging"});
  c.push_back(std::move(window));

  PluginManifest core;
  core.name = "core";
  for (const char* part :
       {"app", "event", "image", "menu", "path", "resources", "tray", "webview", "window"})
    core.sets["default"].push_back(std::string("core:") + part + ":default");
  c.push_back(std::move(core));

  c.push_back(manifest("autostart", {"disable", "enable", "is_enabled"}));
  c.push_back(
      manifest("deep-link", {}, {"get_current", "is_registered", "register", "unregister"}));
  c.push_back(manifest("notification",
                       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
                        "get_active", "get_pending", "is_permission_granted", "list_channels",
                        "notify", "permission_state", "register_action_types", "register_listener",
                        "remove_active", "remove_listener", "request_permission", "show"}));
  PluginManifest opener = manifest("opener", {"open_url", "reveal_item_in_dir"}, {"open_path"});
  opener.url_scopes["allow-default-urls"] = {"mailto:*", "tel:*", "http://*", "https://*"};
  opener.sets["default"].push_back("allow-default-urls");
  c.push_back(std::move(opener));
  c.push_back(manifest("updater", {}, {"check", "download", "install", "download_and_install"}));
  return c;
}

Capability main_capability() {
  return {"main-capability",
          true,
          {"main"},
          {"core:default", "core:window:allow-set-focus", "core:window:allow-show",
           "autostart:default", "notification:default", "opener:default"}};
}

PluginGrant resolve_grant(std::vector<PluginManifest> catalogue, Capability capability) {
  auto find_manifest = [&](std::string_view name) -> const PluginManifest* {
    for (const auto& m : catalogue)
      if (m.name == name) return &m;
    return nullptr;
  };

  struct Granted {
    std::set<std::string> allow, deny;
    std::vector<std::string> scope_allow;
  };
  std::map<std::string, Granted> by_plugin;  // manifest name -> what it grants

  // A permission is "<manifest>:<local name>"; the manifest name may itself
  // hold ":" ("core:window:allow-show"), so the longest known prefix wins.
  std::function<void(const std::string&, const PluginManifest*)> grant =
      [&](const std::string& reference, const PluginManifest* within) {
        const PluginManifest* m = nullptr;
        std::string local = reference;
        for (auto colon = reference.rfind(':'); colon != std::string::npos;
             colon = colon == 0 ? std::string::npos : reference.rfind(':', colon - 1)) {
          if (const PluginManifest* candidate = find_manifest(reference.substr(0, colon))) {
            m = candidate;
            local = reference.substr(colon + 1);
            break;
          }
        }
        if (!m) m = within;
        if (!m) throw std::logic_error("unknown permission " + reference);
        if (auto set = m->sets.find(local); set != m->sets.end()) {
          for (const auto& p : set->second) grant(p, m);
          return;
        }
        if (auto scope = m->url_scopes.find(local); scope != m->url_scopes.end()) {
          auto& g = by_plugin[m->name];
          g.scope_allow.insert(g.scope_allow.end(), scope->second.begin(), scope->second.end());
          return;
        }
        for (const auto& command : m->commands) {
          if (local == "allow-" + dashed(command)) {
            by_plugin[m->name].allow.insert(command);
            return;
          }
          if (local == "deny-" + dashed(command)) {
            by_plugin[m->name].deny.insert(command);
            return;
          }
        }
        throw std::logic_error("unknown permission " + reference);
      };
  for (const auto& p : capability.permissions) grant(p, nullptr);

  PluginGrant out;
  for (const auto& [manifest_name, g] : by_plugin) {
    CommandResolution r;
    r.local_only = capability.local_only;
    r.windows = capability.windows;
    if (!g.scope_allow.empty()) {
      r.scope = out.scopes.size();
      out.scopes.push_back(UrlScope{g.scope_allow, {}});
    }
    std::string key = plugin_key(manifest_name);
    for (const auto& command : g.allow)
      if (!g.deny.count(command)) out.allowed["plugin:" + key + "|" + command] = r;
    for (const auto& command : g.deny) out.denied["plugin:" + key + "|" + command] = r;
  }
  out.catalogue = std::move(catalogue);
  out.capability = std::move(capability);
  return out;
}

}  // namespace velmo

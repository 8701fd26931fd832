#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmo {

// One plug-in's permission manifest: "allow-" and "deny-" for each of its
// commands, named sets, and the permissions that only add to its scope.
struct PluginManifest {
  std::string name;                                      // "core:window", "opener", ...
  std::vector<std::string> commands;                     // every command the plug-in offers
  std::map<std::string, std::vector<std::string>> sets;  // "default" -> permissions
  // Scope-only permissions and the URL patterns each allows.
  std::map<std::string, std::vector<std::string>> url_scopes;

  std::vector<std::string> permissions() const;  // allow-*, deny-*, then sets and scopes
};

// URLs a command may be given: allowed patterns, denied patterns ("*" matches any run).
struct UrlScope {
  std::vector<std::string> allow;
  std::vector<std::string> deny;

  // The URL must parse as an absolute URL (web URLs with a host); its scheme
  // is compared in lower case.
  bool allows(std::string_view url) const;
};

// Who may run one allowed command, and with which scope.
struct CommandResolution {
  bool local_only = true;             // the application's own pages only
  std::vector<std::string> windows;   // window label patterns
  std::vector<std::string> webviews;  // web-view label patterns (none)
  std::optional<std::size_t> scope;   // index into PluginGrant::scopes
};

// The one capability: which permissions the window "main" holds.
struct Capability {
  std::string identifier;
  bool local_only = true;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;  // "plugin:permission" or "plugin:set"
};

// The page's plug-in commands: the catalogue, the capability and what it
// resolves to. Built with the context and never changed.
struct PluginGrant {
  std::vector<PluginManifest> catalogue;
  Capability capability;
  std::map<std::string, CommandResolution> allowed;  // "plugin:<plug-in>|<command>"
  std::map<std::string, CommandResolution> denied;
  std::vector<UrlScope> scopes;

  struct Decision {
    bool allowed = false;
    const UrlScope* scope = nullptr;
  };
  // Whether the page of `window` (none when the web view has no window)
  // may run the command `name`; `local` says the page is the application's own.
  Decision check(std::string_view name, std::optional<std::string_view> window, bool local) const;
};

// The text a refused plug-in command answers.
std::string plugin_refusal(std::string_view name);

// The catalogue of the plug-ins start-up registers, and the grant of the window "main".
std::vector<PluginManifest> plugin_catalogue();
Capability main_capability();

// Resolves a capability against a catalogue; throws std::logic_error when it
// names a permission the catalogue lacks.
PluginGrant resolve_grant(std::vector<PluginManifest> catalogue, Capability capability);

// `*` in `pattern` matches any run of characters, everything else itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace velmo

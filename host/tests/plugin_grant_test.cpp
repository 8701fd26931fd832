#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <set>

#include "context/app_context.hpp"
#include "framework/dispatch.hpp"
#include "framework/ipc_protocol.hpp"
#include "plugins.hpp"
#include "tests/fake_app.hpp"

namespace velmo {
namespace {

using testing::FakeApp;

const PluginGrant& grant() {
  static FakeApp app;
  return app.context().permissions;
}

// A command from the page as the ipc path routes it: the grant, then the
// plug-in bodies or the dispatcher.
Reply run(FakeApp& app, const std::string& name, std::optional<std::string> window = "main",
          bool local = true, Json args = Json::object()) {
  HostBuilder builder;
  builder.plugin_handler = plugin_handler;
  builder.invoke_handler = [](App& a, Invocation inv, Responder respond) {
    invoke_handler(a, command_table(), std::move(inv), std::move(respond));
  };
  Invocation inv;
  inv.name = name;
  inv.args = std::move(args);
  inv.window = std::move(window);
  inv.local = local;
  std::promise<Reply> answer;
  auto once = std::make_shared<std::atomic<int>>(0);
  route_page_command(app, builder, std::move(inv), [&answer, once](Reply r) {
    EXPECT_EQ(once->fetch_add(1), 0) << "answered twice";
    if (*once == 1) answer.set_value(std::move(r));
  });
  return answer.get_future().get();
}

TEST(PluginGrant, AllowsExactlyTheCommandsOfTheTable) {
  const std::map<std::string, std::set<std::string>> want{
      {"app",
       {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
        "supports_multiple_windows", "version", "host_version"}},
      {"autostart", {"disable", "enable", "is_enabled"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu",
       {"append",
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
        "text"}},
      {"notification",
       {"batch", "cancel", "check_permissions", "create_channel", "delete_channel", "get_active",
        "get_pending", "is_permission_granted", "list_channels", "notify", "permission_state",
        "register_action_types", "register_listener", "remove_active", "remove_listener",
        "request_permission", "show"}},
      {"opener", {"open_url", "reveal_item_in_dir"}},
      {"path",
       {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
        "resolve_directory"}},
      {"resources", {"close"}},
      {"tray",
       {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
        "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
        "set_title", "set_tooltip", "set_visible"}},
      {"webview",
       {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
      {"window",
       {"activity_name",
        "available_monitors",
        "current_monitor",
        "cursor_position",
        "get_all_windows",
        "inner_position",
        "inner_size",
        "internal_toggle_maximize",
        "is_always_on_top",
        "is_closable",
        "is_decorated",
        "is_enabled",
        "is_focused",
        "is_fullscreen",
        "is_maximizable",
        "is_maximized",
        "is_minimizable",
        "is_minimized",
        "is_resizable",
        "is_visible",
        "monitor_from_point",
        "outer_position",
        "outer_size",
        "primary_monitor",
        "scale_factor",
        "scene_identifier",
        "set_focus",
        "show",
        "theme",
        "title"}},
  };
  std::map<std::string, std::set<std::string>> got;
  for (const auto& [name, resolution] : grant().allowed) {
    ASSERT_EQ(name.rfind("plugin:", 0), 0u) << name;
    auto bar = name.find('|');
    got[name.substr(7, bar - 7)].insert(name.substr(bar + 1));
    EXPECT_TRUE(resolution.local_only) << name;
    EXPECT_EQ(resolution.windows, std::vector<std::string>{"main"}) << name;
    EXPECT_TRUE(resolution.webviews.empty()) << name;
    EXPECT_EQ(resolution.scope.has_value(), name.rfind("plugin:opener|", 0) == 0) << name;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(grant().allowed.size(), 116u);
  EXPECT_TRUE(grant().denied.empty());
}

TEST(PluginGrant, CatalogueHoldsEveryManifestWithAllowAndDenyPerCommand) {
  std::set<std::string> names;
  for (const auto& m : grant().catalogue) {
    names.insert(m.name);
    auto permissions = m.permissions();
    std::set<std::string> have(permissions.begin(), permissions.end());
    for (const auto& c : m.commands) {
      std::string dashed = c;
      for (char& ch : dashed)
        if (ch == '_') ch = '-';
      EXPECT_TRUE(have.count("allow-" + dashed)) << m.name << " " << c;
      EXPECT_TRUE(have.count("deny-" + dashed)) << m.name << " " << c;
    }
    EXPECT_TRUE(m.sets.count("default")) << m.name;
  }
  EXPECT_EQ(names, (std::set<std::string>{"core", "core:app", "core:event", "core:image",
                                          "core:menu", "core:path", "core:resources", "core:tray",
                                          "core:webview", "core:window", "autostart", "deep-link",
                                          "notification", "opener", "updater"}));
}

TEST(PluginGrant, CheckByNameWindowAndPage) {
  FakeApp app;
  const std::string not_found = "not found";
  struct Case {
    std::string name;
    std::optional<std::string> window;
    bool local;
    std::string outcome;  // "ok", "acl" or "not found"
  } cases[] = {
      {"plugin:window|set_title", "main", true, "acl"},
      {"plugin:window|close", "main", true, "acl"},
      {"plugin:window|show", "main", true, "ok"},
      {"plugin:window|set_focus", "main", true, "ok"},
      {"plugin:window|show", "other", true, "acl"},
      {"plugin:window|show", std::nullopt, true, "acl"},
      {"plugin:window|show", "main", false, "acl"},
      {"plugin:updater|check", "main", true, "acl"},
      {"plugin:deep-link|register", "main", true, "acl"},
      {"plugin:opener|open_path", "main", true, "acl"},
      {"plugin:webview|print", "main", true, "acl"},
      {"plugin:app|exit", "main", true, "acl"},
      {"plugin:nothing|here", "main", true, "acl"},
      {"plugin:Window|show", "main", true, "acl"},
      {"plugin:app|version", "main", true, "ok"},
      {"plugin:app|name", "main", true, "ok"},
      {"plugin:app|version", "main-2", true, "acl"},
      // Granted, but this host has no body for them.
      {"plugin:window|title", "main", true, not_found},
      {"plugin:notification|notify", "main", true, not_found},
      {"plugin:event|listen", "main", true, not_found},
  };
  for (const auto& c : cases) {
    Reply r = run(app, c.name, c.window, c.local);
    std::string where = c.name + " from " + c.window.value_or("(none)");
    if (c.outcome == "ok") {
      EXPECT_TRUE(r.ok) << where << ": " << r.error;
    } else if (c.outcome == "acl") {
      EXPECT_FALSE(r.ok) << where;
      EXPECT_EQ(r.error, "Command " + c.name + " not allowed by ACL") << where;
    } else {
      EXPECT_FALSE(r.ok) << where;
      EXPECT_EQ(r.error, "Command " + c.name + " not found") << where;
    }
  }
  EXPECT_EQ(run(app, "plugin:app|version").value, "0.4.1");
  EXPECT_EQ(run(app, "plugin:app|name").value, "Velmo");
  EXPECT_EQ(app.window_.calls, (std::vector<std::string>{"show", "focus"}));
}

TEST(PluginGrant, ApplicationCommandsAreNotChecked) {
  FakeApp app;
  for (std::optional<std::string> window :
       {std::optional<std::string>("other"), std::optional<std::string>()}) {
    Reply env = run(app, "app_environment", window, false);
    EXPECT_TRUE(env.ok) << env.error;
    Reply update = run(app, "update_check", window, false);
    EXPECT_EQ(update.error.find("not allowed by ACL"), std::string::npos) << update.error;
  }
}

TEST(PluginGrant, AnotherWindowMayRunNothing) {
  FakeApp app;
  for (const auto& [name, _] : grant().allowed) {
    EXPECT_FALSE(grant().check(name, "other", true).allowed) << name;
    EXPECT_TRUE(grant().check(name, "main", true).allowed) << name;
    EXPECT_FALSE(grant().check(name, "main", false).allowed) << name;
    Reply r = run(app, name, "other");
    EXPECT_EQ(r.error, "Command " + name + " not allowed by ACL");
  }
  EXPECT_TRUE(app.window_.calls.empty());
}

TEST(PluginGrant, OpenerScope) {
  const UrlScope* scope = grant().check("plugin:opener|open_url", "main", true).scope;
  ASSERT_NE(scope, nullptr);
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://torvane.example/a?b=c", true},
      {"http://localhost:4100/x", true},
      {"mailto:ana@velmo.test", true},
      {"tel:+4912345", true},
      {"HTTPS://torvane.example/", true},
      {"MailTo:ana@velmo.test", true},
      {"file:///etc/passwd", false},
      {"velmo://message/w/m", false},
      {"javascript:alert(1)", false},
      {"ftp://x.test/f", false},
      {"http:", false},
      {"http://", false},
      {"http:x.test", false},
      {"https:/x.test", false},
      {"httpsx://x.test", false},
      {" https://x.test", false},
      {"https://x.test/\na", false},
      {"mailto", false},
      {"", false},
      {"/relative/path", false},
  };
  for (const auto& c : cases) EXPECT_EQ(scope->allows(c.url), c.allowed) << c.url;
}

TEST(PluginGrant, GlobPatterns) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_TRUE(glob_match("https://*", "https://"));
  EXPECT_TRUE(glob_match("a*b*c", "aXbYbZc"));
  EXPECT_FALSE(glob_match("a*b*c", "aXbYbZ"));
  EXPECT_TRUE(glob_match("*", ""));
}

TEST(PluginGrant, AnUnknownPermissionIsABuildError) {
  Capability capability = main_capability();
  capability.permissions.push_back("opener:allow-everything");
  EXPECT_THROW(resolve_grant(plugin_catalogue(), capability), std::logic_error);
}

TEST(PluginGrant, ADenyInTheCapabilityWins) {
  Capability capability = main_capability();
  capability.permissions.push_back("core:window:deny-show");
  PluginGrant g = resolve_grant(plugin_catalogue(), capability);
  EXPECT_FALSE(g.check("plugin:window|show", "main", true).allowed);
  EXPECT_TRUE(g.denied.count("plugin:window|show"));
  EXPECT_TRUE(g.check("plugin:window|set_focus", "main", true).allowed);
}

// The test build's automation seams pass the grant, which knows no such
// names, and answer only in WebDriver runs.
TEST(PluginGrant, AutomationSeamsOnlyUnderAutomation) {
  FakeApp app;
  Json args{{"body", "\"Files up to 500 MB.\""}};
  Reply off = run(app, "plugin:automation|fail", "main", true, args);
  EXPECT_EQ(off.error, "Command plugin:automation|fail not found");
  set_automation(true);
  Reply on = run(app, "plugin:automation|fail", "main", true, args);
  set_automation(false);
  EXPECT_FALSE(on.ok);
  EXPECT_EQ(on.failure_text(), "\"Files up to 500 MB.\"");
}

}  // namespace
}  // namespace velmo

#include "lib.hpp"

#include <glib.h>
#include <pthread.h>

#include <cstring>
#include <iostream>
#include <memory>

#include "commands/auth_flow.hpp"
#include "commands/pending_update.hpp"
#include "commands/transfer/settings.hpp"
#include "context/app_context.hpp"
#include "dispatch.hpp"
#include "platform/host.hpp"
#include "platform/page_scripts.hpp"
#include "plugins.hpp"
#include "shell.hpp"
#include "window.hpp"

namespace velmo {
namespace {

struct ContextThreadResult {
  ContextInputs inputs;
  std::shared_ptr<AppContext> context;
  bool panicked = false;
};

void* context_thread_main(void* arg) {
  auto* result = static_cast<ContextThreadResult*>(arg);
  try {
    result->context = std::make_shared<AppContext>(context_thread_body(result->inputs));
  } catch (...) {
    result->panicked = true;
  }
  return nullptr;
}

// Builds the context on a thread of its own with an 8 MiB stack.
std::shared_ptr<AppContext> materialise_context() {
  ContextThreadResult result;
  result.inputs.assets = &assets::embedded_assets();
  result.inputs.global_script_digests = page_script_digests();
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread_main, &result);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << "\n";
    std::exit(1);
  }
  pthread_join(thread, nullptr);
  if (result.panicked || !result.context) {
    std::cerr << "the generated application context panicked during creation\n";
    std::exit(101);
  }
  return result.context;
}

}  // namespace

std::vector<MenuItemSpec> tray_menu(bool launch_on_login) {
  using K = MenuItemSpec::Kind;
  return {
      {K::item, "show", "Show Velmo", true, false},
      {K::check, "login", "Launch on Login", true, launch_on_login},
      {K::separator, "", "", true, false},
      {K::item, "quit", "Quit Velmo", true, false},
  };
}

void setup_app(App& app) {
  for (const auto& link : app.launch_links()) handle_deep_link(app, link);
  app.listen("deep-link://new-url",
             [&app](const Json& payload) { on_new_deep_links(app, payload); });

  const char* data_home = g_get_user_data_dir();
  if (data_home && *data_home)
    set_media_dir(std::filesystem::path(data_home) / app.context().identifier / "media");

  bool login = false;
  try {
    login = app.autostart().is_enabled();
  } catch (const std::exception&) {
    login = false;
  }

  TraySpec tray;
  tray.id = "main-tray";
  tray.tooltip = "Velmo";
  if (const auto& icon = app.context().default_window_icon) {
    tray.icon_rgba = icon->rgba;
    tray.icon_width = icon->width;
    tray.icon_height = icon->height;
  }
  tray.menu = tray_menu(login);
  tray.menu_on_left_click = false;
  tray.on_menu = on_tray_menu;
  tray.on_event = on_tray_click;
  app.create_tray(tray);
}

int run(const std::vector<std::string>& args) {
  HostBuilder builder;
  builder.on_second_instance = on_second_instance;
  builder.managed.push_back([](ManagedState& s) { s.manage(std::make_shared<PendingUpdate>()); });
  builder.schemes = extra_schemes();
  builder.managed.push_back([](ManagedState& s) { s.manage(std::make_shared<AuthFlow>()); });
  builder.invoke_handler = [](App& app, Invocation inv, Responder respond) {
    invoke_handler(app, command_table(), std::move(inv), std::move(respond));
  };
  builder.plugin_handler = plugin_handler;
  builder.setup = setup_app;
  builder.window_event = hide_on_close;

  HostOptions options;
  [[maybe_unused]] std::string automation_ca;
  for (const auto& a : args) {
#ifdef VELMO_AUTOMATION
    if (a == "--automation") {
      options.automation = true;
      set_automation(true);
      continue;
    }
    if (a.rfind("--test-pages=", 0) == 0) {
      options.test_pages = a.substr(std::strlen("--test-pages="));
      continue;
    }
    if (a.rfind("--automation-ca=", 0) == 0) {
      automation_ca = a.substr(std::strlen("--automation-ca="));
      continue;
    }
#endif
    options.args.push_back(a);
  }
#ifdef VELMO_AUTOMATION
  // End-to-end runs: transfers trust the stand-in's certificate (its
  // presigned storage), and only under automation.
  if (options.automation && !automation_ca.empty()) {
    transfer::TransferSettings settings = transfer::transfer_settings();
    settings.extra_ca_file = automation_ca;
    transfer::testing::use_transfer_settings(std::move(settings));
    // The page shows pictures from the stand-in's https listener too.
    options.trusted_cert = automation_ca;
  }
#endif

  std::shared_ptr<const AppContext> context = materialise_context();
  try {
    return run_host(std::move(builder), std::move(context), options);
  } catch (const std::exception& e) {
    std::cerr << "error while building Brask Velmo: " << e.what() << "\n";
    return 1;
  }
}

}  // namespace velmo

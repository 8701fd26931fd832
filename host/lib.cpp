#include "lib.hpp"

#include <pthread.h>

#include <cstring>
#include <iostream>
#include <memory>

#include "commands/auth/auth_flow.hpp"
#include "commands/media/account_media.hpp"
#include "commands/media/admission.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/file_turns.hpp"
#include "commands/media/prefetch.hpp"
#include "commands/media/serving_memory.hpp"
#include "commands/shell/links.hpp"
#include "commands/shell/tray.hpp"
#include "commands/transfer/running_downloads.hpp"
#include "commands/transfer/upload_stream.hpp"
#include "commands/updates/pending_update.hpp"
#include "commands/updates/settings.hpp"
#include "context/app_context.hpp"
#include "framework/dispatch.hpp"
#include "framework/http_client.hpp"
#include "framework/main_window.hpp"
#include "framework/quit.hpp"
#include "os/host.hpp"
#include "plugins.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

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
std::shared_ptr<AppContext> materialise_context(const std::string& version) {
  ContextThreadResult result;
  result.inputs.version = version;
  result.inputs.assets = &assets::embedded_assets();
  // The host places no inline script into the page (its scripts are user
  // scripts, outside the policy), so script-src carries no digest.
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

void manage_state(ManagedState& state) {
  auto quitting = std::make_shared<QuitHooks>();
  // Downloads in flight stop and let go of their part files; uploads stop
  // and the service lets go of what it holds of them.
  quitting->add(transfer::end_every_download);
  quitting->add(transfer::give_up_every_upload);
  state.manage(quitting);
  state.manage(std::make_shared<PendingUpdate>());
  state.manage(std::make_shared<AuthFlow>());
  state.manage(std::make_shared<CredentialLine>());
  state.manage(std::make_shared<Service>(ServiceConfig::of_this_build()));
  state.manage(std::make_shared<MediaDir>());
  state.manage(std::make_shared<ChunkStore>());
  state.manage(std::make_shared<MediaInflight>());
  state.manage(std::make_shared<MediaAccount>());
  state.manage(std::make_shared<MediaBudget>());
  state.manage(std::make_shared<MediaFileTurns>());
  state.manage(std::make_shared<MediaAdmission>());
  state.manage(std::make_shared<TokenChanges>(forget_account_media));
}

void setup_app(App& app) {
  if (auto link = launch_link(app.launch_links(), "velmo:")) handle_deep_link(app, *link);
  // A reloaded page never finishes what the old one started.
  app.listen(PAGE_LOAD, [](const Json&) { transfer::abort_every_upload(); });

  // The media folder is looked at, and what a killed run left in it goes,
  // off the main thread.
  if (auto data = app.folders().local_data())
    open_media_folder(app, *data / app.context().identifier / "media");

  // An install killed before its new program took its place left it beside it.
  if (auto program = app.program_image())
    Runtime::get().spawn_blocking(
        [&files = app.staged_files(), file = program->file()] { files.remove_leftovers(file); });

  bool login = launch_on_login(app);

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

int run(const std::vector<std::string>& args, const std::string& version) {
  HostBuilder builder;
  builder.on_second_instance = on_second_instance;
  builder.managed.push_back(manage_state);
  builder.schemes = extra_schemes();
  builder.invoke_handler = [](App& app, Invocation inv, Responder respond) {
    invoke_handler(app, command_table(), std::move(inv), std::move(respond));
  };
  builder.plugin_handler = plugin_handler;
  builder.window_event = hide_on_close;
  builder.on_notification_chosen = [](App& app, const std::string& token) {
    show_main_window(app, token);
  };
  builder.on_end_requested = quit_velmo;

  HostOptions options;
  for (const auto& a : args) {
#ifdef VELMO_TEST_BUILD
    if (a == "--automation") {
      options.automation = true;
      set_automation(true);
      continue;
    }
    // Test pages of the web client, served only under automation.
    if (a.rfind("--test-pages=", 0) == 0) {
      options.test_pages = a.substr(std::strlen("--test-pages="));
      continue;
    }
    // A site of test pages (the design-system gallery) the main view may
    // show, under automation only.
    if (a.rfind("--test-site=", 0) == 0) {
      options.test_site = a.substr(std::strlen("--test-site="));
      continue;
    }
    // End-to-end runs: transfers trust the stand-in's certificate (its
    // presigned storage), and only under automation.
    if (a.rfind("--automation-ca=", 0) == 0) {
      std::string pem = a.substr(std::strlen("--automation-ca="));
      builder.managed.push_back([pem](ManagedState& state) {
        state.manage(std::make_shared<TestTrustAnchors>(TestTrustAnchors{pem}));
      });
      // The page shows pictures from the stand-in's https listener too.
      options.trusted_cert = pem;
      continue;
    }
#else
    // Only the test build lets WebDriver drive its page: this one says so
    // instead of starting as if nothing had been asked.
    if (a == "--automation") {
      std::cerr << "this build of Brask Velmo does not allow automation\n";
      return 2;
    }
#endif
    options.args.push_back(a);
  }

  std::shared_ptr<const AppContext> context = materialise_context(version);
  auto updater = std::make_shared<updates::UpdaterSettings>(updates::program_updater_settings());
  auto restart = std::make_shared<RestartAfterQuit>();
  builder.managed.push_back([updater, restart](ManagedState& s) {
    s.manage(updater);
    s.manage(restart);
  });
  // The program file the app read as it was made: what an update's restart
  // starts once the app is gone.
  auto program = std::make_shared<std::shared_ptr<ProgramImage>>();
  builder.setup = [program](App& app) {
    *program = app.program_image();
    setup_app(app);
  };
  int code = 0;
  try {
    code = run_host(std::move(builder), std::move(context), options);
  } catch (const std::exception& e) {
    std::cerr << "error while building Brask Velmo: " << e.what() << "\n";
    return 1;
  }
  // An update put a new program in place and quit as "Quit Velmo" does: it
  // starts now, on this thread, with every window and the tray gone.
  if (restart->asked() && *program) {
    std::string error = (*program)->start_again();
    std::cerr << "could not start the updated program: " << error << "\n";
    return 1;
  }
  return code;
}

}  // namespace velmo

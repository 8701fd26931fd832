#pragma once

// The web-view host on GTK 3 and WebKitGTK: one GtkApplication, the window
// "main" with its web view, the program's URL schemes, commands in and
// events out, the tray and the desktop services behind the App interface.
// Each job lives in a file of its own: the application and its window here,
// the schemes, the ipc transport, the events and (test builds only) the
// automation hooks beside it.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "framework/ipc_protocol.hpp"
#include "framework/page_notifications.hpp"
#include "os/host.hpp"
#include "os/linux/desktop.hpp"
#include "os/linux/secret_store.hpp"
#include "os/linux/sni_tray.hpp"
#include "os/linux/staged_files.hpp"
#include "os/linux/xdg_autostart.hpp"
#include "os/notifier.hpp"

namespace velmo::linux_host {

class CommandProbe;

class WebWindow final : public Window {
 public:
  WebWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  std::string label() const override { return label_; }
  bool unminimize() override;
  bool minimize() override;
  bool show() override;
  bool hide() override;
  bool set_focus() override;
  bool use_activation_token(const std::string& token) override;
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
};

class LinuxApp final : public App {
 public:
  LinuxApp(HostBuilder builder, std::shared_ptr<const AppContext> context, HostOptions options);
  ~LinuxApp() override;

  const AppContext& context() const override { return *context_; }
  ManagedState& state() override { return state_; }
  Window* window(std::string_view label) override;
  TrayIcon* tray(std::string_view id) override;
  TrayIcon& create_tray(const TraySpec& spec) override;
  CredentialStore& credentials() override { return secrets_; }
  Autostart& autostart() override { return autostart_; }
  Desktop& desktop() override { return desktop_; }
  KnownFolders& folders() override { return desktop_; }
  Notifier& notifier() override { return *notifier_; }
  std::shared_ptr<ProgramImage> program_image() override { return program_image_; }
  StagedFiles& staged_files() override { return staged_files_; }
  void emit(const std::string& event, const Json& payload) override;  // events.cpp
  void listen(const std::string& event, std::function<void(const Json&)> handler) override;
  // Hands an event to the host's own listeners only, not to the page.
  void notify_listeners(const std::string& event, const Json& payload);  // events.cpp
  void exit(int code) override;
  std::vector<std::string> launch_links() override { return launch_links_; }

  int run();

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data);
  static gboolean on_end_signal(gpointer data);
  void start(const std::vector<std::string>& args);
  void create_main_window();
  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
  static gboolean on_key_press(GtkWidget*, GdkEventKey* key, gpointer data);
  static gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                 gpointer data);
  // Whether the main view may show the page at `uri`.
  bool may_show(std::string_view uri) const;
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data);

  // schemes.cpp: the web context with the program's URL schemes.
  void create_web_context();
  void register_scheme(const std::string& scheme);
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
  void handle_scheme(const std::string& scheme, WebKitURISchemeRequest* request);
  void serve_scheme(const std::string& scheme, WebKitURISchemeRequest* request, SchemeRequest req,
                    SchemeResponder respond);

  // ipc.cpp: commands from the page.
  IpcCaller caller_of(WebKitURISchemeRequest* request) const;
  void serve_ipc(SchemeRequest req, const IpcCaller& caller, SchemeResponder respond);
  void run_command(Invocation inv, Responder reply);

  // notifications.cpp: the page's notifications on the desktop.
  void start_notifications();
  static gboolean on_show_notification(WebKitWebView*, WebKitNotification* n, gpointer data);
  static void on_notification_closed(WebKitNotification* n, gpointer data);

#ifdef VELMO_TEST_BUILD
  // automation.cpp: WebDriver, the command probe and the page's test
  // scripts; bench_hooks.cpp: the start-up benchmark's marks.
  void allow_automation();
  // Whether the web view's stand-in microphone is on (a test may ask for none).
  static bool mock_capture_wanted();
  void trust_certificate(const std::string& pem_file);
  void start_command_probe();
  void add_test_scripts(WebKitUserContentManager* content);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data);
#endif

  struct SchemeBinding {
    LinuxApp* app;
    std::string scheme;
  };

  HostBuilder builder_;
  std::shared_ptr<const AppContext> context_;
  HostOptions options_;
  // Before the state: the credential line there finishes the calls already
  // asked (the removal of a session forgotten just before quitting) on it.
  SecretServiceStore secrets_;
  ManagedState state_;
  GtkApplication* gapp_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<WebWindow> main_;
  std::map<std::string, std::unique_ptr<SniTray>> trays_;
#ifdef VELMO_TEST_BUILD
  std::unique_ptr<CommandProbe> probe_;
#endif
  std::unique_ptr<Notifier> notifier_;
  std::unique_ptr<PageNotifications> page_notices_;
  XdgAutostart autostart_;
  LinuxDesktop desktop_;
  // Read as the app is made, before an update can replace the file.
  std::shared_ptr<ProgramImage> program_image_;
  LinuxStagedFiles staged_files_;
  std::mutex listeners_mutex_;
  std::multimap<std::string, std::function<void(const Json&)>> listeners_;
  std::vector<std::string> launch_links_;
  bool started_ = false;
  int exit_code_ = 0;
};

}  // namespace velmo::linux_host

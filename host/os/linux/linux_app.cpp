#include "os/linux/linux_app.hpp"

#include <glib-unix.h>
#include <malloc.h>
#include <signal.h>

#include <stdexcept>

#include "framework/ipc_protocol.hpp"
#include "framework/navigation.hpp"
#include "framework/page_permissions.hpp"
#include "framework/page_scripts.hpp"
#include "os/linux/developer_tools.hpp"
#include "os/linux/engine_options.hpp"
#include "os/linux/main_thread.hpp"
#include "os/linux/program_image.hpp"
#ifdef VELMO_TEST_BUILD
#include "os/linux/bench_hooks.hpp"
#include "os/linux/command_probe.hpp"
#endif

namespace velmo::linux_host {

bool WebWindow::minimize() {
  on_main([w = window_] { gtk_window_iconify(w); });
  return true;
}

bool WebWindow::unminimize() {
  on_main([w = window_] { gtk_window_deiconify(w); });
  return true;
}

bool WebWindow::show() {
  on_main([w = window_] { gtk_widget_show(GTK_WIDGET(w)); });
  return true;
}

bool WebWindow::hide() {
  on_main([w = window_] { gtk_widget_hide(GTK_WIDGET(w)); });
  return true;
}

bool WebWindow::set_focus() {
  on_main([w = window_] { gtk_window_present(w); });
  return true;
}

bool WebWindow::use_activation_token(const std::string& token) {
  on_main([w = window_, token] { gtk_window_set_startup_id(w, token.c_str()); });
  return true;
}

LinuxApp::LinuxApp(HostBuilder builder, std::shared_ptr<const AppContext> context,
                   HostOptions options)
    : builder_(std::move(builder)),
      context_(std::move(context)),
      options_(std::move(options)),
      autostart_(context_->identifier, context_->package.product_name),
      program_image_(running_program_image(context_->identifier)) {
  for (auto& register_state : builder_.managed) register_state(state_);
}

LinuxApp::~LinuxApp() = default;

Window* LinuxApp::window(std::string_view label) {
  return main_ && main_->label() == label ? main_.get() : nullptr;
}

TrayIcon* LinuxApp::tray(std::string_view id) {
  auto it = trays_.find(std::string(id));
  return it == trays_.end() ? nullptr : it->second.get();
}

TrayIcon& LinuxApp::create_tray(const TraySpec& spec) {
  auto tray = std::make_unique<SniTray>(*this, bus_, spec);
  auto& slot = trays_[spec.id];
  slot = std::move(tray);
  return *slot;
}

void LinuxApp::exit(int code) {
  exit_code_ = code;
  on_main([this] { g_application_quit(G_APPLICATION(gapp_)); });
}

int LinuxApp::run() {
  GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Without a session bus (or when driven by WebDriver) run alone.
  if (!bus_ || options_.automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
  gapp_ = gtk_application_new(context_->identifier.c_str(), flags);
  g_signal_connect(gapp_, "command-line", G_CALLBACK(on_command_line), this);
  std::vector<char*> argv{const_cast<char*>("brask-velmo")};
  for (auto& a : options_.args) argv.push_back(const_cast<char*>(a.c_str()));
  int status = g_application_run(G_APPLICATION(gapp_), static_cast<int>(argv.size()), argv.data());
#ifdef VELMO_TEST_BUILD
  probe_.reset();
#endif
  trays_.clear();
  if (status != 0) return status;
  return exit_code_;
}

int LinuxApp::on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(cmdline, &argc);
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  g_strfreev(argv);
  const gchar* cwd = g_application_command_line_get_cwd(cmdline);
  if (!self->started_) {
    self->started_ = true;
    self->start(args);
  } else if (self->builder_.on_second_instance) {
    self->builder_.on_second_instance(*self, args, cwd ? cwd : "");
  }
  return 0;
}

gboolean LinuxApp::on_end_signal(gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  if (self->builder_.on_end_requested)
    self->builder_.on_end_requested(*self);
  else
    self->exit(0);
  return G_SOURCE_CONTINUE;
}

void LinuxApp::start(const std::vector<std::string>& args) {
  for (const auto& a : args)
    if (a.rfind("velmo:", 0) == 0) launch_links_.push_back(a);
  g_application_hold(G_APPLICATION(gapp_));
  // A session ending (SIGTERM at logout), or a terminal's Ctrl+C or hang-up,
  // quits as the tray's "Quit Velmo" does instead of killing the process
  // halfway through a download.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, on_end_signal, this);
  start_notifications();
  try {
    create_web_context();
    create_main_window();
  } catch (const std::exception& e) {
    g_printerr("Failed to setup app: %s\n", e.what());
    exit_code_ = 1;
    g_application_quit(G_APPLICATION(gapp_));
    return;
  }
  try {
    if (builder_.setup) builder_.setup(*this);
#ifdef VELMO_TEST_BUILD
    start_command_probe();
#endif
  } catch (const std::exception& e) {
    g_printerr("Failed to setup app: error encountered during setup hook: %s\n", e.what());
    exit_code_ = 1;
    g_application_quit(G_APPLICATION(gapp_));
  }
}

void LinuxApp::create_main_window() {
  const WindowSettings* settings = context_->window("main");
  if (!settings) throw std::runtime_error("no window \"main\" in the application context");
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The event hub and the host's other scripts are the app's own page's only.
  static const gchar* const own_pages[] = {APP_ORIGIN_PAGES, nullptr};
  for (const auto& script : page_scripts()) {
    WebKitUserScript* s =
        webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages, nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }
#ifdef VELMO_TEST_BUILD
  if (options_.automation) add_test_scripts(content);
#endif
  GtkWidget* view_widget = GTK_WIDGET(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
      "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
  WebKitSettings* ws = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(ws, developer_tools_allowed(options_.automation));
  webkit_settings_set_javascript_can_access_clipboard(ws, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(ws, FALSE);
  // Voice notes record from the microphone.
  webkit_settings_set_enable_media_stream(ws, TRUE);
#ifdef VELMO_TEST_BUILD
  // Under automation the web view's own stand-in device takes its place.
  webkit_settings_set_enable_mock_capture_devices(ws, options_.automation && mock_capture_wanted());
#endif
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), this);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), this);
  g_signal_connect(view, "key-press-event", G_CALLBACK(on_key_press), this);

  GtkWidget* window = gtk_application_window_new(gapp_);
  gtk_window_set_title(GTK_WINDOW(window), settings->title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), settings->width, settings->height);
  GdkGeometry hints{};
  hints.min_width = settings->min_width;
  hints.min_height = settings->min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (settings->center) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  if (const auto& icon = context_->default_window_icon) {
    GBytes* bytes = g_bytes_new(icon->rgba.data(), icon->rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, icon->width,
                                                  icon->height, icon->width * 4);
    g_bytes_unref(bytes);
    gtk_window_set_icon(GTK_WINDOW(window), pixbuf);
    g_object_unref(pixbuf);
  }
  gtk_container_add(GTK_CONTAINER(window), view_widget);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete_event), this);
  main_ = std::make_unique<WebWindow>(settings->label, GTK_WINDOW(window), view);
  std::string url = std::string(APP_ORIGIN) + "/" + settings->url;
#ifdef VELMO_TEST_BUILD
  watch_first_paint(view);
#endif
  webkit_web_view_load_uri(view, url.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

gboolean LinuxApp::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  WindowEvent event;
  event.kind = WindowEvent::Kind::close_requested;
  event.can_come_back = false;
  for (const auto& [id, tray] : self->trays_) event.can_come_back |= tray->shown();
  if (self->builder_.window_event && self->main_) self->builder_.window_event(*self->main_, event);
  return event.prevent_close ? TRUE : FALSE;
}

// Runs before the web view takes the key, which goes on to it unchanged. A
// key its page left alone comes back through here once more: the page acts
// on the word only while its own document cannot hear the key.
gboolean LinuxApp::on_key_press(GtkWidget*, GdkEventKey* key, gpointer data) {
  if (key->keyval == GDK_KEY_Escape) static_cast<LinuxApp*>(data)->emit(ESCAPE_PRESSED, nullptr);
  return FALSE;
}

// A new page (a reload included) ends the old page: the host lets go of
// what it kept running for it. A load that never commits (one the view
// refused) leaves the old page, and what it runs, in place.
void LinuxApp::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED)
    static_cast<LinuxApp*>(data)->notify_listeners(PAGE_LOAD, nullptr);
}

// A page the main view may not show that could not be reached goes to the
// system's handler as well, and no error page takes the app's place.
gboolean LinuxApp::on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri,
                                  GError* error, gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  std::string target = failing_uri ? failing_uri : "";
  if (self->may_show(target)) return FALSE;
  // Refused by the view's own policy: the handler has it already.
  const bool refused =
      error && (error->domain == WEBKIT_POLICY_ERROR ||
                g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED));
  if (!refused && hands_page_to_system(target)) self->desktop_.open_uri(target, nullptr);
  return TRUE;
}

gboolean LinuxApp::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request,
                                         gpointer) {
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
    if (grant_notifications())
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    // Frames of other origins never reach this: the web view asks only for
    // frames that the page's own policy lets capture, and the page lets none.
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    const gchar* uri = webkit_web_view_get_uri(view);
    CaptureRequest capture{uri ? uri : "",
                           webkit_user_media_permission_is_for_audio_device(media) != 0,
                           webkit_user_media_permission_is_for_video_device(media) != 0,
                           webkit_user_media_permission_is_for_display_device(media) != 0};
    if (grant_capture(capture))
      webkit_permission_request_allow(request);
    else
      webkit_permission_request_deny(request);
    return TRUE;
  }
  return FALSE;
}

bool LinuxApp::may_show(std::string_view uri) const {
  if (is_app_page(uri)) return true;
#ifdef VELMO_TEST_BUILD
  // The test build's one exception: a site of test pages named at launch,
  // under automation only.
  if (options_.automation && !options_.test_site.empty() &&
      uri.rfind(options_.test_site + "/", 0) == 0)
    return true;
#endif
  return false;
}

// Link clicks and new windows never take the web view away from the page:
// web and mail links go to the system's handler instead. The main view shows
// the app's own pages only: another page it is sent to (a redirect, a script
// setting the location) goes to the system's handler too. Which frame a
// navigation is for is known only once its answer arrives, so frames of
// other origins (a video's player) still load.
gboolean LinuxApp::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
  auto* self = static_cast<LinuxApp*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (webkit_response_policy_decision_is_main_frame_main_resource(response)) {
      const gchar* uri =
          webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      std::string target = uri ? uri : "";
      if (!self->may_show(target)) {
        webkit_policy_decision_ignore(decision);
        if (hands_page_to_system(target)) self->desktop_.open_uri(target, nullptr);
        return TRUE;
      }
    }
    // An answer the web view cannot show (a message file in a frame, say) is
    // dropped, never downloaded behind the user's back: saving goes through
    // the host's own download command.
    if (webkit_response_policy_decision_is_mime_type_supported(response)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  bool own = is_app_page(target);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    if (target.rfind("file:", 0) == 0) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (own ||
        webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
      return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  if (!own && hands_link_to_system(target)) self->desktop_.open_uri(target, nullptr);
  return TRUE;
}

}  // namespace velmo::linux_host

namespace velmo {

int run_host(HostBuilder builder, std::shared_ptr<const AppContext> context,
             const HostOptions& options) {
  // Before WebKit starts, and before any thread that could read the
  // environment meanwhile.
  linux_host::close_developer_doors(options.automation);
  linux_host::set_engine_options();
  // Large buffers (media bodies, upload slices) come straight from the
  // system and go back to it when freed: with the allocator's sliding
  // threshold they would stay in its heaps after a burst of media.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  // The app lives until the process ends: tasks may still reach it.
  auto* app = new linux_host::LinuxApp(std::move(builder), std::move(context), options);
  return app->run();
}

}  // namespace velmo

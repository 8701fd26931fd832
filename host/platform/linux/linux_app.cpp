// The web-view host on GTK 3 and WebKitGTK: one GtkApplication, the window
// "main" with its web view, the program's URL schemes, commands in and
// events out, the tray and the desktop services behind the App interface.

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "context/content_type.hpp"
#include "platform/host.hpp"
#include "platform/linux/command_probe.hpp"
#include "platform/linux/main_thread.hpp"
#include "platform/linux/secret_store.hpp"
#include "platform/linux/sni_tray.hpp"
#include "platform/linux/xdg_autostart.hpp"
#include "platform/page_scripts.hpp"
#include "platform/test_pages.hpp"
#include "window.hpp"

namespace velmo {
namespace linux_host {
namespace {

constexpr char kAppOrigin[] = "app://localhost";

class GioProcessLauncher final : public ProcessLauncher {
 public:
  std::optional<std::string> spawn(const std::vector<std::string>& argv) override {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    GError* error = nullptr;
    if (g_spawn_async(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                      &error))
      return std::nullopt;
    std::string message = error ? error->message : "cannot start the program";
    g_clear_error(&error);
    return message;
  }
};

class LinuxApp;

class WebWindow final : public Window {
 public:
  WebWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  std::string label() const override { return label_; }
  bool unminimize() override {
    on_main([w = window_] { gtk_window_deiconify(w); });
    return true;
  }
  bool show() override {
    on_main([w = window_] { gtk_widget_show(GTK_WIDGET(w)); });
    return true;
  }
  bool hide() override {
    on_main([w = window_] { gtk_widget_hide(GTK_WIDGET(w)); });
    return true;
  }
  bool set_focus() override {
    on_main([w = window_] { gtk_window_present(w); });
    return true;
  }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }

 private:
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
};

struct SchemeBinding {
  LinuxApp* app;
  std::string scheme;
};

class LinuxApp final : public App {
 public:
  LinuxApp(HostBuilder builder, std::shared_ptr<const AppContext> context, HostOptions options)
      : builder_(std::move(builder)),
        context_(std::move(context)),
        options_(std::move(options)),
        autostart_(context_->identifier, context_->package.product_name) {
    for (auto& register_state : builder_.managed) register_state(state_);
  }

  const AppContext& context() const override { return *context_; }
  ManagedState& state() override { return state_; }
  Window* window(std::string_view label) override {
    return main_ && main_->label() == label ? main_.get() : nullptr;
  }
  TrayIcon* tray(std::string_view id) override {
    auto it = trays_.find(std::string(id));
    return it == trays_.end() ? nullptr : it->second.get();
  }
  TrayIcon& create_tray(const TraySpec& spec) override {
    auto tray = std::make_unique<SniTray>(*this, bus_, spec);
    auto& slot = trays_[spec.id];
    slot = std::move(tray);
    return *slot;
  }
  CredentialStore& credentials() override { return secrets_; }
  Autostart& autostart() override { return autostart_; }
  ProcessLauncher& processes() override { return launcher_; }

  void emit(const std::string& event, const Json& payload) override {
    std::string script = "window.__VELMO_IPC__&&window.__VELMO_IPC__.emit(" +
                         to_json_text(Json(event)) + "," + to_json_text(payload) + ")";
    on_main([this, script] {
      if (main_)
        webkit_web_view_evaluate_javascript(main_->view(), script.c_str(), -1, nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    });
    std::vector<std::function<void(const Json&)>> handlers;
    {
      std::lock_guard lock(listeners_mutex_);
      auto [first, last] = listeners_.equal_range(event);
      for (auto it = first; it != last; ++it) handlers.push_back(it->second);
    }
    for (auto& h : handlers) h(payload);
  }

  void listen(const std::string& event, std::function<void(const Json&)> handler) override {
    std::lock_guard lock(listeners_mutex_);
    listeners_.emplace(event, std::move(handler));
  }

  void exit(int code) override {
    exit_code_ = code;
    on_main([this] { g_application_quit(G_APPLICATION(gapp_)); });
  }

  std::vector<std::string> launch_links() override { return launch_links_; }

  int run() {
    GApplicationFlags flags = G_APPLICATION_HANDLES_COMMAND_LINE;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    // Without a session bus (or when driven by WebDriver) run alone.
    if (!bus_ || options_.automation) flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    gapp_ = gtk_application_new(context_->identifier.c_str(), flags);
    g_signal_connect(gapp_, "command-line", G_CALLBACK(on_command_line), this);
    std::vector<char*> argv{const_cast<char*>("brask-velmo")};
    for (auto& a : options_.args) argv.push_back(const_cast<char*>(a.c_str()));
    int status =
        g_application_run(G_APPLICATION(gapp_), static_cast<int>(argv.size()), argv.data());
    probe_.reset();
    trays_.clear();
    if (status != 0) return status;
    return exit_code_;
  }

 private:
  static int on_command_line(GApplication*, GApplicationCommandLine* cmdline, gpointer data) {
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

  void start(const std::vector<std::string>& args) {
    for (const auto& a : args)
      if (a.rfind("velmo:", 0) == 0) launch_links_.push_back(a);
    g_application_hold(G_APPLICATION(gapp_));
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
      probe_ = start_command_probe(bus_, [this](Invocation inv, Responder reply) {
        if (builder_.invoke_handler)
          builder_.invoke_handler(*this, std::move(inv), std::move(reply));
      });
    } catch (const std::exception& e) {
      g_printerr("Failed to setup app: error encountered during setup hook: %s\n", e.what());
      exit_code_ = 1;
      g_application_quit(G_APPLICATION(gapp_));
    }
  }

  void create_web_context() {
    std::string data_dir = std::string(g_get_user_data_dir()) + "/" + context_->identifier;
    std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + context_->identifier;
    WebKitWebsiteDataManager* data = webkit_website_data_manager_new(
        "base-data-directory", (data_dir + "/webview").c_str(), "base-cache-directory",
        (cache_dir + "/webview").c_str(), nullptr);
    web_context_ = webkit_web_context_new_with_website_data_manager(data);
    g_object_unref(data);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, "app");
    register_scheme("app");
    webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
    register_scheme("ipc");
    for (const auto& [scheme, handler] : builder_.schemes) {
      webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
      webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
      register_scheme(scheme);
    }
    // The page's notifications are allowed without asking.
    WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(kAppOrigin);
    GList* allowed = g_list_append(nullptr, origin);
    webkit_web_context_initialize_notification_permissions(web_context_, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(origin);
    if (options_.automation) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
      if (!options_.trusted_cert.empty()) trust_certificate(options_.trusted_cert);
    }
  }

  // End-to-end runs only: the stand-in's self-signed certificate, for its https listener.
  void trust_certificate(const std::string& pem_file) {
    GError* error = nullptr;
    GTlsCertificate* cert = g_tls_certificate_new_from_file(pem_file.c_str(), &error);
    if (!cert) {
      g_warning("automation certificate not loaded: %s", error ? error->message : "unknown");
      g_clear_error(&error);
      return;
    }
    webkit_web_context_allow_tls_certificate_for_host(web_context_, cert, "127.0.0.1");
    g_object_unref(cert);
  }

  void register_scheme(const std::string& scheme) {
    auto* binding = new SchemeBinding{this, scheme};
    webkit_web_context_register_uri_scheme(
        web_context_, scheme.c_str(), on_scheme_request, binding,
        [](gpointer p) { delete static_cast<SchemeBinding*>(p); });
  }

  void create_main_window() {
    const WindowSettings* settings = context_->window("main");
    if (!settings) throw std::runtime_error("no window \"main\" in the application context");
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    for (const auto& script : page_scripts()) {
      WebKitUserScript* s =
          webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, s);
      webkit_user_script_unref(s);
    }
    GtkWidget* view_widget = GTK_WIDGET(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
        "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
    g_object_unref(content);
    WebKitWebView* view = WEBKIT_WEB_VIEW(view_widget);
    WebKitSettings* ws = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(ws, options_.automation);
    webkit_settings_set_javascript_can_access_clipboard(ws, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(ws, FALSE);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), this);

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
    std::string url = std::string(kAppOrigin) + "/" + settings->url;
    if (const char* fd = g_getenv("VELMO_BENCH_READY_FD")) watch_first_paint(view, std::atoi(fd));
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show_all(window);
    gtk_window_present(GTK_WINDOW(window));
  }

  // For the start-up benchmark: after the page has loaded, the first frame
  // the window paints is announced on a file descriptor.
  static void bench_mark(int fd, const char* what) {
    std::string line = std::string(what) + " " + std::to_string(g_get_monotonic_time()) + "\n";
    ssize_t ignored = write(fd, line.data(), line.size());
    (void)ignored;
  }

  static void bench_after_paint(GdkFrameClock* clock, gpointer data) {
    int fd = GPOINTER_TO_INT(data);
    bench_mark(fd, "first-paint");
    close(fd);
    g_signal_handlers_disconnect_by_data(clock, data);
  }

  static void bench_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    static const char* names[] = {"load-started", "load-redirected", "load-committed",
                                  "load-finished"};
    bench_mark(GPOINTER_TO_INT(data), names[event]);
    if (event != WEBKIT_LOAD_FINISHED) return;
    if (GdkFrameClock* clock = gtk_widget_get_frame_clock(GTK_WIDGET(view))) {
      g_signal_connect(clock, "after-paint", G_CALLBACK(bench_after_paint), data);
      gtk_widget_queue_draw(GTK_WIDGET(view));
    }
  }

  // For the start-up benchmark: the page's load stages and the first frame
  // painted after it, with monotonic times, on a file descriptor.
  static void watch_first_paint(WebKitWebView* view, int fd) {
    bench_mark(fd, "window");
    g_signal_connect(view, "load-changed", G_CALLBACK(bench_load_changed), GINT_TO_POINTER(fd));
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* self = static_cast<LinuxApp*>(data);
    WindowEvent event;
    event.kind = WindowEvent::Kind::close_requested;
    if (self->builder_.window_event && self->main_)
      self->builder_.window_event(*self->main_, event);
    return event.prevent_close ? TRUE : FALSE;
  }

  static gboolean on_permission_request(WebKitWebView*, WebKitPermissionRequest* request,
                                        gpointer) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
    return FALSE;
  }

  // Link clicks and new windows never take the web view away from the page:
  // web and mail links go to the system's handler instead.
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
    auto* self = static_cast<LinuxApp*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    std::string target = uri ? uri : "";
    bool own = target.rfind(std::string(kAppOrigin) + "/", 0) == 0 || target == kAppOrigin;
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
      if (target.rfind("file:", 0) == 0) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      if (own || webkit_navigation_action_get_navigation_type(action) !=
                     WEBKIT_NAVIGATION_TYPE_LINK_CLICKED)
        return FALSE;
    }
    webkit_policy_decision_ignore(decision);
    if (!own) self->open_external(target);
    return TRUE;
  }

  void open_external(const std::string& url) {
    for (const char* scheme : {"http:", "https:", "mailto:", "tel:"}) {
      if (url.rfind(scheme, 0) == 0) {
        g_app_info_launch_default_for_uri(url.c_str(), nullptr, nullptr);
        return;
      }
    }
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "brask-velmo");
    webkit_application_info_set_version(info, 0, 4, 1);
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view",
                     G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                       auto* self = static_cast<LinuxApp*>(d);
                       return self->main_ ? self->main_->view() : nullptr;
                     }),
                     data);
  }

  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* binding = static_cast<SchemeBinding*>(data);
    binding->app->handle_scheme(binding->scheme, request);
  }

  static SchemeRequest read_request(WebKitURISchemeRequest* request) {
    SchemeRequest req;
    const gchar* method = webkit_uri_scheme_request_get_http_method(request);
    req.method = method ? method : "GET";
    req.uri = webkit_uri_scheme_request_get_uri(request);
    GUri* parsed = g_uri_parse(req.uri.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    if (parsed) {
      req.path = g_uri_get_path(parsed);
      if (const char* query = g_uri_get_query(parsed)) req.path += std::string("?") + query;
      g_uri_unref(parsed);
    }
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
      SoupMessageHeadersIter it;
      soup_message_headers_iter_init(&it, headers);
      const char *name, *value;
      while (soup_message_headers_iter_next(&it, &name, &value)) {
        std::string key = name;
        for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
        req.headers[key] = value;
      }
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
      char buffer[64 * 1024];
      gssize n;
      while ((n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0)
        req.body.append(buffer, static_cast<size_t>(n));
      g_object_unref(body);
    }
    return req;
  }

  static void finish(WebKitURISchemeRequest* request, SchemeResponse response) {
    auto* body = new std::string(std::move(response.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* out =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    g_bytes_unref(bytes);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(
        out, static_cast<guint>(response.status),
        soup_status_get_phrase(static_cast<guint>(response.status)));
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : response.headers) {
      if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0)
        webkit_uri_scheme_response_set_content_type(out, value.c_str());
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    }
    webkit_uri_scheme_response_set_http_headers(out, headers);
    webkit_uri_scheme_request_finish_with_response(request, out);
    g_object_unref(out);
  }

  void handle_scheme(const std::string& scheme, WebKitURISchemeRequest* request) {
    SchemeRequest req = read_request(request);
    g_object_ref(request);
    auto done = std::make_shared<std::once_flag>();
    SchemeResponder respond = [request, done](SchemeResponse response) {
      std::call_once(*done, [&] {
        on_main([request, response = std::move(response)]() mutable {
          finish(request, std::move(response));
          g_object_unref(request);
        });
      });
    };
    if (scheme == "app") {
      respond(serve_asset(req));
    } else if (scheme == "ipc") {
      serve_ipc(std::move(req), std::move(respond));
    } else if (auto it = builder_.schemes.find(scheme); it != builder_.schemes.end()) {
      serve_shared_scheme(it->second, std::move(req), std::move(respond));
    } else {
      respond(SchemeResponse{404, {}, {}});
    }
  }

  // The page reads the other schemes (media) across origins: the host
  // answers the preflight itself and lets the page's own origin read the
  // answer; the handler still sees only the requests it serves.
  void serve_shared_scheme(const SchemeHandler& handler, SchemeRequest req,
                           SchemeResponder respond) {
    const std::string* origin = req.header("origin");
    bool own_page = origin && *origin == kAppOrigin;
    if (req.method == "OPTIONS" && own_page) {
      respond(SchemeResponse{204,
                             {{"Access-Control-Allow-Origin", kAppOrigin},
                              {"Access-Control-Allow-Methods", "GET"},
                              {"Access-Control-Allow-Headers", "range"},
                              {"Access-Control-Max-Age", "600"}},
                             {}});
      return;
    }
    if (own_page) {
      respond = [inner = std::move(respond)](SchemeResponse response) {
        response.headers.emplace_back("Access-Control-Allow-Origin", kAppOrigin);
        response.headers.emplace_back("Access-Control-Expose-Headers",
                                      "Content-Range, Accept-Ranges, Content-Length");
        inner(std::move(response));
      };
    }
    handler(*this, std::move(req), std::move(respond));
  }

  SchemeResponse serve_asset(const SchemeRequest& req) {
    std::string path = req.path.substr(0, req.path.find('?'));
    char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
    if (decoded) {
      path = decoded;
      g_free(decoded);
    }
    if (options_.automation)
      if (auto page = serve_test_page(options_.test_pages, path, context_->csp)) return *page;
    const auto* table = context_->assets;
    const assets::AssetEntry* entry = table ? table->resolve(path) : nullptr;
    if (!entry) return SchemeResponse{404, {}, "asset not found: " + path};
    auto plain = assets::decompress(table->stored(*entry), entry->plain_size);
    if (!plain) return SchemeResponse{500, {}, "asset not found: " + path};
    SchemeResponse response;
    std::string type = content_type_for(entry->key, *plain);
    response.headers.emplace_back("Content-Type", type);
    if (type == "text/html")
      response.headers.emplace_back(
          "Content-Security-Policy",
          csp_text(context_->csp, context_->script_digests_for(entry->key)));
    response.body = std::move(*plain);
    return response;
  }

  static SchemeResponse ipc_answer(int status, std::string body) {
    SchemeResponse response;
    response.status = status;
    response.headers = {{"Content-Type", "application/json"},
                        {"Access-Control-Allow-Origin", kAppOrigin}};
    response.body = std::move(body);
    return response;
  }

  // Commands are taken only from the program's own page.
  void serve_ipc(SchemeRequest req, SchemeResponder respond) {
    const std::string* origin = req.header("origin");
    if (req.method == "OPTIONS") {
      SchemeResponse preflight = ipc_answer(204, "");
      if (origin && *origin == kAppOrigin) {
        preflight.headers.emplace_back("Access-Control-Allow-Methods", "POST");
        preflight.headers.emplace_back("Access-Control-Allow-Headers", "*");
        preflight.headers.emplace_back("Access-Control-Max-Age", "600");
      }
      respond(std::move(preflight));
      return;
    }
    if (!origin || *origin != kAppOrigin || req.method != "POST") {
      respond(ipc_answer(403, to_json_text(Json("Commands are accepted from the app only."))));
      return;
    }
    Invocation inv;
    std::string path = req.path.substr(0, req.path.find('?'));
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    char* name = g_uri_unescape_string(path.c_str(), nullptr);
    inv.name = name ? name : "";
    g_free(name);
    const std::string* type = req.header("content-type");
    if (type && type->rfind("application/json", 0) == 0) {
      try {
        inv.args = req.body.empty() ? Json::object() : Json::parse(req.body);
      } catch (const std::exception& e) {
        respond(ipc_answer(400, to_json_text(Json(std::string("invalid JSON: ") + e.what()))));
        return;
      }
    } else {
      inv.raw = true;
      inv.body = std::move(req.body);
      for (const auto& [key, value] : req.headers)
        if (key.rfind("x-", 0) == 0) inv.headers[key] = value;
    }
    Responder reply = [respond](Reply r) {
      if (r.ok)
        respond(ipc_answer(200, r.dump()));
      else
        respond(ipc_answer(400, to_json_text(Json(r.error))));
    };
    if (inv.name.rfind("plugin:", 0) == 0) {
      if (!builder_.plugin_handler || !builder_.plugin_handler(*this, inv, reply))
        reply(Reply::failure("Command " + inv.name + " not found"));
      return;
    }
    if (builder_.invoke_handler) builder_.invoke_handler(*this, std::move(inv), std::move(reply));
  }

  HostBuilder builder_;
  std::shared_ptr<const AppContext> context_;
  HostOptions options_;
  ManagedState state_;
  GtkApplication* gapp_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  std::unique_ptr<WebWindow> main_;
  std::map<std::string, std::unique_ptr<SniTray>> trays_;
  std::unique_ptr<CommandProbe> probe_;
  SecretServiceStore secrets_;
  XdgAutostart autostart_;
  GioProcessLauncher launcher_;
  std::mutex listeners_mutex_;
  std::multimap<std::string, std::function<void(const Json&)>> listeners_;
  std::vector<std::string> launch_links_;
  bool started_ = false;
  int exit_code_ = 0;
};

}  // namespace
}  // namespace linux_host

int run_host(HostBuilder builder, std::shared_ptr<const AppContext> context,
             const HostOptions& options) {
  // The app lives until the process ends: tasks may still reach it.
  auto* app = new linux_host::LinuxApp(std::move(builder), std::move(context), options);
  return app->run();
}

}  // namespace velmo

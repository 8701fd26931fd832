// Test builds only: WebDriver may drive the web view (started with
// --automation), and a test on the session bus may run commands through the
// command probe (VELMO_COMMAND_PROBE=1).

#include <cstdlib>
#include <cstring>

#include "os/linux/command_probe.hpp"
#include "os/linux/linux_app.hpp"

namespace velmo::linux_host {

bool LinuxApp::mock_capture_wanted() {
  return std::getenv("VELMO_NO_MOCK_MICROPHONE") == nullptr;
}

void LinuxApp::allow_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  if (!options_.trusted_cert.empty()) trust_certificate(options_.trusted_cert);
}

// The stand-in's self-signed certificate, so the page shows pictures from its https listener.
void LinuxApp::trust_certificate(const std::string& pem_file) {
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

// A recorder of the sounds the page plays, for journeys that check which one
// a notification chose: each play() of a media element adds the sound the
// element names (data-sound, else its URL's last segment), in order, to
// window.__VELMO_SOUNDS__.played().
void LinuxApp::add_test_scripts(WebKitUserContentManager* content) {
  static const char* recorder = R"JS((function () {
  const played = [];
  const play = HTMLMediaElement.prototype.play;
  HTMLMediaElement.prototype.play = function () {
    played.push(this.dataset.sound || String(this.currentSrc || this.src).split("/").pop());
    return play.apply(this, arguments);
  };
  Object.defineProperty(window, "__VELMO_SOUNDS__", {
    value: Object.freeze({ played: () => played.slice() }),
  });
})();)JS";
  WebKitUserScript* s =
      webkit_user_script_new(recorder, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, s);
  webkit_user_script_unref(s);
}

void LinuxApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "brask-velmo");
  const SemVer& version = static_cast<LinuxApp*>(data)->context_->version;
  webkit_application_info_set_version(info, static_cast<guint64>(version.major),
                                      static_cast<guint64>(version.minor),
                                      static_cast<guint64>(version.patch));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer d) -> WebKitWebView* {
                     auto* self = static_cast<LinuxApp*>(d);
                     return self->main_ ? self->main_->view() : nullptr;
                   }),
                   data);
}

void LinuxApp::start_command_probe() {
  const char* wanted = std::getenv("VELMO_COMMAND_PROBE");
  if (!bus_ || !wanted || std::strcmp(wanted, "1") != 0) return;
  probe_ = std::make_unique<CommandProbe>(bus_, [this](Invocation inv, Responder reply) {
    if (builder_.invoke_handler) builder_.invoke_handler(*this, std::move(inv), std::move(reply));
  });
}

}  // namespace velmo::linux_host

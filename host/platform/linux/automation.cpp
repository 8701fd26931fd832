// Test builds only: WebDriver may drive the web view (started with
// --automation), and a test on the session bus may run commands through the
// command probe (VELMO_COMMAND_PROBE=1).

#include <cstdlib>
#include <cstring>

#include "platform/linux/command_probe.hpp"
#include "platform/linux/linux_app.hpp"

namespace velmo::linux_host {

void LinuxApp::allow_automation() {
  webkit_web_context_set_automation_allowed(web_context_, TRUE);
  g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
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

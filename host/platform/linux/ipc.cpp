// Commands from the page: a POST to ipc://localhost/<command> becomes a
// command of the web view's window, checked and routed by the neutral ipc
// code; its one answer goes back as the JSON value or the message.

#include "platform/ipc_protocol.hpp"
#include "platform/linux/linux_app.hpp"

namespace velmo::linux_host {

IpcCaller LinuxApp::caller_of(WebKitURISchemeRequest* request) const {
  IpcCaller caller;
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  if (!view || !main_ || main_->view() != view) return caller;
  caller.window = main_->label();
  const gchar* page = webkit_web_view_get_uri(view);
  caller.local = page && is_app_page(page);
  return caller;
}

void LinuxApp::serve_ipc(SchemeRequest req, const IpcCaller& caller, SchemeResponder respond) {
  IpcRequest request = read_ipc_request(std::move(req), caller);
  if (auto* answer = std::get_if<SchemeResponse>(&request)) {
    respond(std::move(*answer));
    return;
  }
  run_command(std::get<Invocation>(std::move(request)),
              [respond](Reply r) { respond(ipc_reply(r)); });
}

void LinuxApp::run_command(Invocation inv, Responder reply) {
  route_page_command(*this, builder_, std::move(inv), std::move(reply));
}

}  // namespace velmo::linux_host

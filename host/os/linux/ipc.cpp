// Commands from the page: a POST to ipc://localhost/<command> becomes a
// command of the web view's window, checked and routed by the neutral ipc
// code; its one answer goes back as the JSON value or the message. The
// arguments are parsed off the main thread; the command is dispatched on it.

#include "framework/ipc_protocol.hpp"
#include "framework/memory_return.hpp"
#include "os/linux/linux_app.hpp"
#include "os/linux/main_thread.hpp"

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
  // Large arguments leave a great many small blocks behind once the command
  // is over: those are given back when it has answered, and when the
  // dispatcher has let go of them.
  const bool large = has_json_args(req) && req.body.size() >= COMMAND_ARGS_LARGE;
  read_ipc_request_off_main(std::move(req), caller, [this, respond, large](IpcRequest read) {
    auto request = std::make_shared<IpcRequest>(std::move(read));
    on_main([this, request, respond, large] {
      if (auto* answer = std::get_if<SchemeResponse>(request.get())) {
        respond(std::move(*answer));
      } else {
        run_command(std::get<Invocation>(std::move(*request)), [respond, large](Reply r) {
          respond(ipc_reply(std::move(r)));
          if (large) return_freed_memory();
        });
      }
      // What the request held has gone with the dispatch (moved out above).
      if (large) return_freed_memory();
    });
  });
}

void LinuxApp::run_command(Invocation inv, Responder reply) {
  route_page_command(*this, builder_, std::move(inv), std::move(reply));
}

}  // namespace velmo::linux_host

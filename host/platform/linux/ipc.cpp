// Commands from the page: a POST to ipc://localhost/<command> becomes a
// plug-in command or goes to the dispatcher; its one answer goes back as
// the JSON value or the message.

#include "platform/ipc_protocol.hpp"
#include "platform/linux/linux_app.hpp"

namespace velmo::linux_host {

void LinuxApp::serve_ipc(SchemeRequest req, SchemeResponder respond) {
  IpcRequest request = read_ipc_request(std::move(req));
  if (auto* answer = std::get_if<SchemeResponse>(&request)) {
    respond(std::move(*answer));
    return;
  }
  run_command(std::get<Invocation>(std::move(request)),
              [respond](Reply r) { respond(ipc_reply(r)); });
}

void LinuxApp::run_command(Invocation inv, Responder reply) {
  if (inv.name.rfind("plugin:", 0) == 0) {
    if (!builder_.plugin_handler || !builder_.plugin_handler(*this, inv, reply))
      reply(Reply::failure("Command " + inv.name + " not found"));
    return;
  }
  if (builder_.invoke_handler) builder_.invoke_handler(*this, std::move(inv), std::move(reply));
}

}  // namespace velmo::linux_host

#include "framework/ipc_protocol.hpp"

#include "context/app_context.hpp"
#include "framework/encoding.hpp"
#include "framework/json_read.hpp"
#include "framework/runtime.hpp"

namespace velmo {

bool from_app_origin(const SchemeRequest& request) {
  const std::string* origin = request.header("origin");
  return origin && *origin == APP_ORIGIN;
}

SchemeResponse ipc_answer(int status, std::string json_body) {
  SchemeResponse response;
  response.status = status;
  response.headers = {{"Content-Type", "application/json"},
                      {"Access-Control-Allow-Origin", APP_ORIGIN}};
  response.body = std::move(json_body);
  return response;
}

SchemeResponse ipc_reply(Reply reply) {
  if (reply.ok)
    return ipc_answer(200, reply.json_text.empty() ? reply.dump() : std::move(reply.json_text));
  return ipc_answer(400, reply.failure_text());
}

bool has_json_args(const SchemeRequest& request) {
  const std::string* type = request.header("content-type");
  return type && type->rfind("application/json", 0) == 0;
}

IpcRequest read_ipc_request(SchemeRequest request, const IpcCaller& caller) {
  if (request.method == "OPTIONS") {
    SchemeResponse preflight = ipc_answer(204, "");
    if (from_app_origin(request)) {
      preflight.headers.emplace_back("Access-Control-Allow-Methods", "POST");
      preflight.headers.emplace_back("Access-Control-Allow-Headers", "*");
      preflight.headers.emplace_back("Access-Control-Max-Age", "600");
    }
    return preflight;
  }
  if (!from_app_origin(request) || request.method != "POST")
    return ipc_answer(403, to_json_text(Json("Commands are accepted from the app only.")));

  Invocation inv;
  inv.window = caller.window;
  inv.local = caller.local;
  std::string path = request.path.substr(0, request.path.find('?'));
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  inv.name = percent_decode(path).value_or("");
  if (has_json_args(request)) {
    if (request.body.size() > COMMAND_ARGS_MAX)
      return ipc_answer(413, to_json_text(Json(REQUEST_TOO_LARGE)));
    if (!request.body.empty() && !json_depth_within(request.body))
      return ipc_answer(400, to_json_text(Json(too_deep_text(inv.name))));
    try {
      inv.args = request.body.empty() ? Json::object() : Json::parse(request.body);
    } catch (const std::exception& e) {
      return ipc_answer(400, to_json_text(Json(std::string("invalid JSON: ") + e.what())));
    }
  } else {
    inv.raw = true;
    inv.body = std::move(request.body);
  }
  // A command that wants bytes answers a JSON body by its own message, which
  // needs the headers that name what the bytes were for.
  for (const auto& [key, value] : request.headers)
    if (key.rfind("x-", 0) == 0) inv.headers[key] = value;
  return inv;
}

void read_ipc_request_off_main(SchemeRequest request, IpcCaller caller,
                               std::function<void(IpcRequest)> done) {
  // Small arguments parse in microseconds: read at once, they keep the order
  // the page sent its commands in (a tray count of 0 and then of 1 must not
  // land the other way round).
  if (request.body.size() < COMMAND_ARGS_LARGE || !has_json_args(request)) {
    done(read_ipc_request(std::move(request), caller));
    return;
  }
  auto parse =
      std::make_shared<std::pair<SchemeRequest, IpcCaller>>(std::move(request), std::move(caller));
  Runtime::get().spawn([parse, done = std::move(done)] {
    done(read_ipc_request(std::move(parse->first), parse->second));
  });
}

void route_page_command(App& app, const HostBuilder& builder, Invocation inv, Responder reply) {
  if (inv.name.rfind("plugin:", 0) != 0) {
    if (builder.invoke_handler) builder.invoke_handler(app, std::move(inv), std::move(reply));
    return;
  }
#ifdef VELMO_TEST_BUILD
  // The automation seams sit outside the grant; the handler serves them only
  // in WebDriver runs.
  bool seam = inv.name.rfind("plugin:automation|", 0) == 0;
#else
  bool seam = false;
#endif
  if (!seam && !app.context().permissions.check(inv.name, inv.window, inv.local).allowed) {
    reply(Reply::failure(plugin_refusal(inv.name)));
    return;
  }
  if (!builder.plugin_handler || !builder.plugin_handler(app, inv, reply))
    reply(Reply::failure("Command " + inv.name + " not found"));
}

}  // namespace velmo

#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "framework/command.hpp"
#include "framework/scheme.hpp"
#include "os/host.hpp"

namespace velmo {

// The application's own origin: the page is served from it, and only it may
// send commands or read the program's other schemes.
inline constexpr char APP_ORIGIN[] = "app://localhost";
// The application's pages, as a pattern of the web view's user content.
inline constexpr char APP_ORIGIN_PAGES[] = "app://localhost/*";

// Whether an address is a page of the application's own origin.
inline bool is_app_page(std::string_view uri) {
  const std::string_view origin = APP_ORIGIN;
  if (uri.substr(0, origin.size()) != origin) return false;
  // "app://localhost.evil" or "app://localhost:81" is another origin.
  return uri.size() == origin.size() || uri[origin.size()] == '/' || uri[origin.size()] == '?' ||
         uri[origin.size()] == '#';
}

// Whether the request comes from the application's own page.
bool from_app_origin(const SchemeRequest& request);

// The answer of the ipc scheme: a command's value (200) or its message (400),
// readable by the app origin only.
SchemeResponse ipc_answer(int status, std::string json_body);
SchemeResponse ipc_reply(Reply reply);

// The most a command's JSON arguments may hold. They are parsed whole, into
// a value many times their size, so the limit lies far below that of a raw
// body (an upload's chunk, a picture).
inline constexpr std::size_t COMMAND_ARGS_MAX = 1u << 20;
// Arguments this large have their memory given back once the command is over.
inline constexpr std::size_t COMMAND_ARGS_LARGE = 64u << 10;
inline constexpr char REQUEST_TOO_LARGE[] = "The request is too large.";

// Whether the request's body is a command's JSON arguments.
bool has_json_args(const SchemeRequest& request);

// What an ipc request asks for: a preflight or refusal answered at once, or
// a command to run.
using IpcRequest = std::variant<SchemeResponse, Invocation>;

// Who sent a command: the label of the calling web view's window (none when
// the web view has none) and whether its page is the application's own.
struct IpcCaller {
  std::optional<std::string> window;
  bool local = false;
};

// Turns a request of the ipc scheme into a command of `caller`. Commands are
// taken only from the app origin, as POSTs; the name is the URL's path. A
// JSON body gives the arguments; any other body is raw bytes. The "x-"
// headers go with either.
IpcRequest read_ipc_request(SchemeRequest request, const IpcCaller& caller);

// As read_ipc_request, but large JSON arguments (COMMAND_ARGS_LARGE and up)
// are parsed on the runtime's workers, so that one holds up neither the main
// thread nor another command. `done` hears the outcome on the thread that
// read it: a worker, or the calling thread, before this returns, for small
// arguments and other bodies, which so run in the order they came.
void read_ipc_request_off_main(SchemeRequest request, IpcCaller caller,
                               std::function<void(IpcRequest)> done);

// Runs one command from the page. Application commands go to the dispatcher
// as they are. A plug-in command ("plugin:...") runs only when the context's
// grant allows it to its caller; otherwise it answers "Command <name> not
// allowed by ACL" and nothing runs. A granted name without a body answers
// "Command <name> not found".
void route_page_command(App& app, const HostBuilder& builder, Invocation inv, Responder reply);

}  // namespace velmo

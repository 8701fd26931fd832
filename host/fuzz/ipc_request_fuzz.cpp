// Decoding of an ipc request into a command: only the app origin's POSTs
// become commands, the name is the decoded path, a JSON body becomes the
// arguments and any other body stays raw; the "x-" headers go with both. Every
// refusal is a readable JSON answer the page may see.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/encoding.hpp"
#include "framework/ipc_protocol.hpp"
#include "fuzz_check.hpp"

using velmo::Invocation;
using velmo::Json;
using velmo::SchemeRequest;
using velmo::SchemeResponse;

namespace {

bool allows_app_origin(const SchemeResponse& r) {
  for (const auto& [name, value] : r.headers)
    if (name == "Access-Control-Allow-Origin") return value == velmo::APP_ORIGIN;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  SchemeRequest request;
  request.method = in.PickValueInArray<std::string>({"POST", "OPTIONS", "GET", "post"});
  if (in.ConsumeBool()) request.method = in.ConsumeRandomLengthString(8);
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
      request.headers["origin"] = velmo::APP_ORIGIN;
      break;
    case 1:
      request.headers["origin"] = in.ConsumeRandomLengthString(32);
      break;
    default:
      break;
  }
  request.path = in.ConsumeRandomLengthString(64);
  switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0:
      request.headers["content-type"] = "application/json";
      break;
    case 1:
      request.headers["content-type"] = "application/json; charset=utf-8";
      break;
    case 2:
      request.headers["content-type"] = in.ConsumeRandomLengthString(32);
      break;
    default:
      break;
  }
  const int extra = in.ConsumeIntegralInRange(0, 4);
  for (int i = 0; i < extra; ++i) {
    std::string name = in.ConsumeRandomLengthString(12);
    if (in.ConsumeBool()) name = "x-" + name;
    request.headers[name] = in.ConsumeRandomLengthString(32);
  }
  velmo::IpcCaller caller;
  if (in.ConsumeBool()) caller.window = "main";
  caller.local = in.ConsumeBool();
  request.body = in.ConsumeRemainingBytesAsString();

  const bool from_app = velmo::from_app_origin(request);
  const SchemeRequest sent = request;
  velmo::IpcRequest decoded = velmo::read_ipc_request(std::move(request), caller);

  if (auto* answer = std::get_if<SchemeResponse>(&decoded)) {
    FUZZ_CHECK(allows_app_origin(*answer));
    if (sent.method == "OPTIONS") {
      FUZZ_CHECK(answer->status == 204 && answer->body.empty());
      return 0;
    }
    if (!from_app || sent.method != "POST") {
      FUZZ_CHECK(answer->status == 403);
    } else {
      FUZZ_CHECK(answer->status == 400);
    }
    const Json message = Json::parse(answer->body, nullptr, false);
    FUZZ_CHECK(message.is_string());
    return 0;
  }

  const Invocation& inv = std::get<Invocation>(decoded);
  FUZZ_CHECK(from_app && sent.method == "POST");
  // The command answers to the web view that sent it, never another.
  FUZZ_CHECK(inv.window == caller.window && inv.local == caller.local);
  std::string path = sent.path.substr(0, sent.path.find('?'));
  if (!path.empty() && path[0] == '/') path.erase(0, 1);
  FUZZ_CHECK(inv.name == velmo::percent_decode(path).value_or(""));
  const std::string* type = sent.header("content-type");
  if (type && type->rfind("application/json", 0) == 0) {
    FUZZ_CHECK(!inv.raw);
    // The arguments survive being written back out and read again.
    FUZZ_CHECK(Json::parse(velmo::to_json_text(inv.args), nullptr, false) == inv.args);
  } else {
    FUZZ_CHECK(inv.raw && inv.body == sent.body);
  }
  // The "x-" headers go with either kind of body, and nothing else does.
  for (const auto& [name, value] : sent.headers)
    if (name.rfind("x-", 0) == 0) FUZZ_CHECK(inv.header(name) && *inv.header(name) == value);
  for (const auto& [name, value] : inv.headers) FUZZ_CHECK(name.rfind("x-", 0) == 0);
  return 0;
}

#include "commands/auth/session.hpp"

#include "commands/auth/api_client.hpp"
#include "commands/auth/credential_store.hpp"
#include "commands/auth/http_status_text.hpp"
#include "commands/auth/service.hpp"
#include "platform/text.hpp"

namespace velmo {

Reply auth_session(App& app, const Invocation&) {
  std::optional<std::string> token = read_token(app);
  if (!token) return Reply::null();

  HttpExchange request("GET", service_config(app).api_base + "/auth/get-session");
  request.set_bearer(*token);
  ApiResult result = send_api_call(app, request);
  if (!result.response) return Reply::failure(result.error);

  std::uint16_t status = result.response->status;
  if (status == 401) {
    delete_credential(app, CREDENTIAL_TARGET);
    return Reply::null();
  }
  if (status < 200 || status > 299) return Reply::failure(http_status_text(status));

  Json answer = Json::parse(utf8_lossy(result.response->body), nullptr, false);
  if (answer.is_discarded()) return Reply::failure("The session check did not answer in JSON.");
  if (answer.is_null()) {
    delete_credential(app, CREDENTIAL_TARGET);
    return Reply::null();
  }
  if (answer.is_object() && answer.contains("user")) {
    const Json& user = answer["user"];
    if (user.is_null()) {
      delete_credential(app, CREDENTIAL_TARGET);
      return Reply::null();
    }
    if (user.is_object()) return Reply::of(user);
  }
  return Reply::failure("The session check answered something unexpected.");
}

Reply auth_sign_out(App& app, const Invocation&) {
  if (std::optional<std::string> token = read_token(app)) {
    HttpExchange request("POST", service_config(app).api_base + "/auth/sign-out");
    request.set_bearer(*token);
    request.set_body("{}", "application/json");
    // Whatever the service says, the token goes.
    send_api_call(app, request);
  }
  delete_credential(app, CREDENTIAL_TARGET);
  return Reply::null();
}

}  // namespace velmo

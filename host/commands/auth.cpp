#include "commands/auth.hpp"

#include "commands/api.hpp"
#include "commands/api_client.hpp"
#include "commands/browser_sign_in.hpp"
#include "commands/credential_store.hpp"
#include "commands/http_status_text.hpp"
#include "commands/service_urls.hpp"
#include "commands/utf8_text.hpp"
#include "dispatch.hpp"

namespace velmo {

Reply auth_session(App& app, const Invocation&) {
  std::optional<std::string> token = read_token(app);
  if (!token) return Reply::null();

  HttpRequest request;
  request.url = api_base() + "/auth/get-session";
  request.bearer_token = std::move(token);
  HttpResult result = api_client().send(request);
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
    HttpRequest request;
    request.method = "POST";
    request.url = api_base() + "/auth/sign-out";
    request.bearer_token = std::move(token);
    request.json_body = "{}";
    // Whatever the service says, the token goes.
    api_client().send(request);
  }
  delete_credential(app, CREDENTIAL_TARGET);
  return Reply::null();
}

void register_auth_commands(CommandTable& t) {
  t.add("auth_session", RunsOn::task, auth_session);
  t.add("auth_sign_out", RunsOn::task, auth_sign_out);
  t.add("auth_browser_start", RunsOn::task, auth_browser_start);
  t.add("api_request", RunsOn::task, api_request);
  t.add("api_form_upload", RunsOn::task, api_form_upload);
}

}  // namespace velmo

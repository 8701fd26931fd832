#include "commands/auth/session.hpp"

#include "framework/json_read.hpp"
#include "framework/text.hpp"
#include "service/api_client.hpp"
#include "service/credential_store.hpp"
#include "service/http_status_text.hpp"
#include "service/service.hpp"

namespace velmo {

Task<Reply> auth_session(App& app, Invocation) {
  std::optional<std::string> token = co_await read_token(app);
  if (!token) co_return Reply::null();

  auto request =
      std::make_shared<HttpExchange>("GET", service_config(app).api_base + "/auth/get-session");
  request->set_bearer(*token);
  ApiResult result = co_await send_api_call(app, request);
  if (!result.response) co_return Reply::failure(result.error);

  std::uint16_t status = result.response->status;
  if (status == 401) {
    co_await delete_credential(app, CREDENTIAL_TARGET);
    co_return Reply::null();
  }
  if (status < 200 || status > 299) co_return Reply::failure(http_status_text(status));

  std::optional<Json> read = read_json(utf8_lossy(result.response->body));
  if (!read) co_return Reply::failure("The session check did not answer in JSON.");
  Json answer = std::move(*read);
  bool signed_out = answer.is_null();
  if (answer.is_object() && answer.contains("user")) {
    const Json& user = answer["user"];
    if (user.is_object()) co_return Reply::of(user);
    signed_out = user.is_null();
  }
  if (!signed_out) co_return Reply::failure("The session check answered something unexpected.");
  co_await delete_credential(app, CREDENTIAL_TARGET);
  co_return Reply::null();
}

Task<Reply> auth_sign_out(App& app, Invocation) {
  if (std::optional<std::string> token = co_await read_token(app)) {
    auto request =
        std::make_shared<HttpExchange>("POST", service_config(app).api_base + "/auth/sign-out");
    request->set_bearer(*token);
    request->set_body("{}", "application/json");
    // Whatever the service says, the token goes.
    co_await send_api_call(app, request);
  }
  co_await delete_credential(app, CREDENTIAL_TARGET);
  co_return Reply::null();
}

}  // namespace velmo

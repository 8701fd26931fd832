#include "commands/auth/api.hpp"

#include "framework/text.hpp"
#include "os/text.hpp"
#include "service/api_client.hpp"
#include "service/credential_store.hpp"
#include "service/service.hpp"

namespace velmo {
namespace {

bool is_token_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (!is_token_char(c)) return false;
  return true;
}

Task<Reply> send_and_reply(App& app, std::shared_ptr<HttpExchange> request) {
  if (auto token = co_await read_token(app)) request->set_bearer(*token);
  ApiResult result = co_await send_api_call(app, request);
  if (!result.response) co_return Reply::failure(UNREACHABLE_MESSAGE);
  // Only a whole answer is one: a part of it would read as the service's word.
  if (result.response->body_too_large) co_return Reply::failure(ANSWER_TOO_LARGE);
  if (!result.response->body_complete) co_return Reply::failure(ANSWER_CUT_OFF);
  ApiReply reply{result.response->status, utf8_lossy_taken(std::move(result.response->body))};
  co_return Reply::written(reply_json(reply));
}

}  // namespace

std::optional<std::string> parse_method(std::string_view method) {
  // Unicode upper-casing: "poſt" becomes "POST" before the token test.
  std::optional<std::string> upper = os::unicode_upper(method);
  if (!upper || !is_token(*upper)) return std::nullopt;
  return upper;
}

bool is_mime_type(std::string_view s) {
  size_t i = 0;
  auto token = [&] {
    size_t start = i;
    while (i < s.size() && is_token_char(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
  };
  auto skip_space = [&] {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  if (!token() || i >= s.size() || s[i] != '/') return false;
  ++i;
  if (!token()) return false;
  while (true) {
    skip_space();
    if (i == s.size()) return true;
    if (s[i] != ';') return false;
    ++i;
    skip_space();
    if (i == s.size()) return true;
    if (!token() || i >= s.size() || s[i] != '=') return false;
    ++i;
    if (i < s.size() && s[i] == '"') {
      ++i;
      while (i < s.size() && s[i] != '"') {
        if (s[i] == '\\') ++i;
        ++i;
      }
      if (i >= s.size()) return false;
      ++i;
    } else if (!token()) {
      return false;
    }
  }
}

Task<Reply> api_request(App& app, Invocation inv) {
  std::string method = args::text(inv, "method");
  std::string path = args::text(inv, "path");
  Json body = args::value(inv, "body");
  if (!is_api_path(path)) co_return Reply::failure(NOT_AN_API_PATH);
  std::optional<std::string> verb = parse_method(method);
  if (!verb) co_return Reply::failure("Unknown method.");

  auto request = std::make_shared<HttpExchange>(*verb, service_config(app).api_base + path);
  accept_json(*request);
  if (!body.is_null()) request->set_body(to_json_text(body), "application/json");
  co_return co_await send_and_reply(app, request);
}

Task<Reply> api_form_upload(App& app, Invocation inv) {
  const std::string* path = inv.header("x-path");
  if (!path || !is_visible_ascii(*path) || !is_api_path(*path))
    co_return Reply::failure(NOT_AN_API_PATH);
  const std::string* given_type = inv.header("x-content-type");
  std::string content_type = given_type && is_visible_ascii(*given_type)
                                 ? *given_type
                                 : std::string("application/octet-stream");
  if (!inv.raw) co_return Reply::failure("No file.");
  if (inv.body.empty() || inv.body.size() > MAX_PHOTO_BYTES)
    co_return Reply::failure("Pictures up to 10 MB.");
  if (!is_mime_type(content_type)) co_return Reply::failure("Not a picture.");

  auto request = std::make_shared<HttpExchange>("POST", service_config(app).api_base + *path);
  accept_json(*request);
  request->set_form(FormFile{"file", "photo", content_type, std::move(inv.body)});
  co_return co_await send_and_reply(app, request);
}

}  // namespace velmo

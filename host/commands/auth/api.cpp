#include "commands/auth/api.hpp"

#include <glib.h>

#include "commands/auth/api_client.hpp"
#include "commands/auth/credential_store.hpp"
#include "commands/auth/service.hpp"
#include "platform/text.hpp"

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
  ApiReply reply{result.response->status, utf8_lossy(result.response->body)};
  co_return Reply::text(reply_json(reply));
}

// One round of percent-decoding as a lenient server does it: valid "%XX"
// escapes decoded, anything else kept as it stands.
std::string decode_valid_escapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    int hi = -1, lo = -1;
    if (text[i] == '%' && i + 2 < text.size()) {
      hi = hex_value(text[i + 1]);
      lo = hex_value(text[i + 2]);
    }
    if (hi < 0 || lo < 0) {
      out += text[i];
      continue;
    }
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

// The text with every spelling of a full stop that a server may take for
// one written as ".": overlong UTF-8 forms of it, and the characters that
// compatibility normalisation turns into one or two of them.
std::string as_plain_dots(std::string_view text) {
  static constexpr std::pair<std::string_view, std::string_view> SPELLINGS[] = {
      {"\xC0\xAE", "."},          // overlong, two bytes
      {"\xE0\x80\xAE", "."},      // overlong, three bytes
      {"\xF0\x80\x80\xAE", "."},  // overlong, four bytes
      {"\xEF\xBC\x8E", "."},      // U+FF0E FULLWIDTH FULL STOP
      {"\xEF\xB9\x92", "."},      // U+FE52 SMALL FULL STOP
      {"\xE2\x80\xA4", "."},      // U+2024 ONE DOT LEADER
      {"\xE2\x80\xA5", ".."},     // U+2025 TWO DOT LEADER
      {"\xE2\x80\xA6", "..."},    // U+2026 HORIZONTAL ELLIPSIS
  };
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [spelling, dots] : SPELLINGS) {
      if (text.substr(i, spelling.size()) == spelling) {
        out += dots;
        i += spelling.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

}  // namespace

void JsonObjectWriter::key(std::string_view name) {
  if (members_++ > 0) text_ += ',';
  string_value(name);
  text_ += ':';
}

void JsonObjectWriter::string_value(std::string_view value) {
  text_ += to_json_text(Json(std::string(value)));
}

bool is_api_path(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.rfind("//", 0) == 0) return false;
  if (path.find("://") != std::string_view::npos) return false;
  if (path.find('\\') != std::string_view::npos) return false;
  if (path.find("..") != std::string_view::npos) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7F) return false;
  // The service decodes the path before it routes it, so an escaped dot
  // segment ("%2e%2e", "%252e" twice over) must fail as a plain one would.
  // The query is data, not a path: "wait..." goes there as "%2E%2E%2E".
  std::string decoded(path.substr(0, path.find('?')));
  for (int round = 0;; ++round) {
    std::string next = decode_valid_escapes(decoded);
    if (next == decoded) break;
    if (round == 8) return false;
    decoded = std::move(next);
  }
  if (decoded.empty() || decoded[0] != '/' || decoded.rfind("//", 0) == 0) return false;
  if (decoded.find("://") != std::string::npos || decoded.find('\\') != std::string::npos)
    return false;
  for (unsigned char c : decoded)
    if (c < 0x20 || c == 0x7F) return false;
  // No dot segment in any spelling: as a plain one ("..;x" is ".." with a
  // parameter to many servers), or with a character some server reads as a
  // full stop. The plain rule holds two dots in a row anywhere in the path.
  return as_plain_dots(decoded).find("..") == std::string::npos;
}

void write_status_field(JsonObjectWriter& writer, std::uint16_t status) {
  writer.key("status");
  writer.raw_value(std::to_string(status));
}

std::string reply_json(const ApiReply& reply) {
  JsonObjectWriter writer;
  write_status_field(writer, reply.status);
  writer.key("body");
  writer.string_value(reply.body);
  return writer.finish();
}

std::optional<std::string> parse_method(std::string_view method) {
  // Case mapping reads UTF-8 only: anything else would be read past its end.
  if (!g_utf8_validate(method.data(), static_cast<gssize>(method.size()), nullptr))
    return std::nullopt;
  // Unicode upper-casing: "poſt" becomes "POST" before the token test.
  gchar* upper = g_utf8_strup(method.data(), static_cast<gssize>(method.size()));
  std::string result = upper ? upper : "";
  g_free(upper);
  if (!is_token(result)) return std::nullopt;
  return result;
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

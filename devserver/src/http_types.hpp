// The request and response shapes every route handler works with.
#pragma once

#include <boost/asio/ip/address.hpp>
#include <boost/beast/http.hpp>
#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <string>

namespace devserver {

namespace http = boost::beast::http;
using json = nlohmann::json;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

struct Request {
  HttpRequest raw;
  std::string path;                          // without the query, still percent-encoded
  std::map<std::string, std::string> query;  // decoded; a repeated key keeps the last value
  bool tls = false;
  boost::asio::ip::address remote;
  std::map<std::string, std::string> params;  // filled by the router

  std::string method() const { return std::string(raw.method_string()); }
  std::string header(http::field f) const;
  std::string header(std::string_view name) const;
  std::optional<std::string> q(const std::string& key) const;  // absent or empty: nullopt
  // The request body as JSON; an empty body is {}. Throws BadRequest when it does not parse.
  json body_json() const;
  // "http://host:port" as the client addressed us (falls back to 127.0.0.1).
  std::string origin() const;
};

// Thrown by handlers to answer an error envelope.
struct ApiFailure {
  int status;
  std::string message;
  std::string code;
};

[[noreturn]] void fail(int status, std::string message, std::string code);
[[noreturn]] void bad_request(std::string message = "That request was not understood.");
[[noreturn]] void not_found(std::string message = "Not found.");
[[noreturn]] void forbidden(std::string message = "You can't do that here.");

HttpResponse data_response(const json& data, int status = 200);
HttpResponse error_response(int status, const std::string& message, const std::string& code);
HttpResponse text_response(int status, std::string body, std::string content_type);

std::map<std::string, std::string> parse_query(std::string_view query);

// Fills `path` and `query` from a request target as it came on the wire.
void take_target(Request& req, std::string_view target);

// A field of a JSON body, with a readable failure when it has the wrong type.
std::string str_field(const json& body, const char* key);
std::optional<std::string> opt_str(const json& body, const char* key);

}  // namespace devserver

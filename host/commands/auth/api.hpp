#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/app.hpp"
#include "platform/command.hpp"
#include "platform/runtime.hpp"

namespace velmo {

// The largest profile picture api_form_upload takes.
inline constexpr std::size_t MAX_PHOTO_BYTES = 10'485'760;

// What a call to the service answers when the service cannot be reached,
// and when the path is not one of the service's.
inline constexpr char UNREACHABLE_MESSAGE[] = "Could not reach Torvane. Check your connection.";
inline constexpr char NOT_AN_API_PATH[] = "Not a Torvane API path.";

// The service's answer as the web client gets it: status and body text.
struct ApiReply {
  std::uint16_t status = 0;
  std::string body;
};

// Writes one compact JSON object member by member, in the order given.
class JsonObjectWriter {
 public:
  // Starts a member: "," when one came before, then the key and ":".
  void key(std::string_view name);
  void raw_value(std::string_view json_text) { text_ += json_text; }
  void string_value(std::string_view value);
  bool has_members() const { return members_ > 0; }
  std::string finish() { return text_ + "}"; }

 private:
  std::string text_ = "{";
  int members_ = 0;
};

// A path the host may append to the API base: starts with "/" but not "//",
// and holds no "://", no backslash and no "..", neither as written nor once
// the path is percent-decoded (however often) with its look-alike dots.
bool is_api_path(std::string_view path);

// Writes "status" as a decimal integer.
void write_status_field(JsonObjectWriter& writer, std::uint16_t status);

// {"status":N,"body":"..."}, status first.
std::string reply_json(const ApiReply& reply);

// The method upper-cased, or nothing when it is empty or not an HTTP token.
std::optional<std::string> parse_method(std::string_view method);

// type "/" subtype, optionally followed by "; name=value" parameters.
bool is_mime_type(std::string_view text);

// The command bodies.
Task<Reply> api_request(App& app, Invocation inv);
Task<Reply> api_form_upload(App& app, Invocation inv);

}  // namespace velmo

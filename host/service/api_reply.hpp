#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmo {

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
  // Ends the object and hands its text over; the writer is spent.
  std::string finish() {
    text_ += '}';
    return std::move(text_);
  }

 private:
  std::string text_ = "{";
  int members_ = 0;
};

// Writes "status" as a decimal integer.
void write_status_field(JsonObjectWriter& writer, std::uint16_t status);

// {"status":N,"body":"..."}, status first.
std::string reply_json(const ApiReply& reply);

}  // namespace velmo

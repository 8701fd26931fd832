#include "service/api_reply.hpp"

#include "framework/command.hpp"
#include "framework/text.hpp"

namespace velmo {

void JsonObjectWriter::key(std::string_view name) {
  if (members_++ > 0) text_ += ',';
  string_value(name);
  text_ += ':';
}

namespace {

// The escapes the JSON writer uses for the bytes below 0x20, '"' and '\\'.
void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      static constexpr char kHex[] = "0123456789abcdef";
      const auto byte = static_cast<unsigned char>(c);
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
}

bool needs_escape(char c) {
  return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
}

}  // namespace

// Well-formed text is escaped here, runs of plain bytes copied whole: a
// reply's body can be megabytes. Anything else goes through the JSON
// library, which writes U+FFFD for what is not UTF-8.
void JsonObjectWriter::string_value(std::string_view value) {
  if (!is_utf8(value)) {
    text_ += to_json_text(Json(std::string(value)));
    return;
  }
  text_.reserve(text_.size() + value.size() + value.size() / 8 + 2);
  text_ += '"';
  size_t run = 0;
  for (size_t i = 0; i < value.size(); ++i) {
    if (!needs_escape(value[i])) continue;
    text_.append(value.substr(run, i - run));
    append_escaped(text_, value[i]);
    run = i + 1;
  }
  text_.append(value.substr(run));
  text_ += '"';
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

}  // namespace velmo

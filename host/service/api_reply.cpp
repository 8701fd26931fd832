#include "service/api_reply.hpp"

#include "framework/command.hpp"

namespace velmo {

void JsonObjectWriter::key(std::string_view name) {
  if (members_++ > 0) text_ += ',';
  string_value(name);
  text_ += ':';
}

void JsonObjectWriter::string_value(std::string_view value) {
  text_ += to_json_text(Json(std::string(value)));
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

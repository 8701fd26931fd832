#include <limits>

#include "framework/command.hpp"

namespace velmo::args {
namespace {

[[noreturn]] void fail(const Invocation& inv, const std::string& key, const std::string& reason) {
  throw ArgError("invalid args `" + key + "` for command `" + inv.name + "`: " + reason);
}

const Json* lookup(const Invocation& inv, const std::string& key) {
  if (!inv.args.is_object()) return nullptr;
  auto it = inv.args.find(key);
  if (it == inv.args.end() || it->is_null()) return nullptr;
  return &*it;
}

const Json& required(const Invocation& inv, const std::string& key) {
  const Json* v = lookup(inv, key);
  if (!v) fail(inv, key, "command " + inv.name + " missing required key " + key);
  return *v;
}

// How the JSON reader names a value it did not expect.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + v.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + v.dump() + "`";
    case Json::value_t::string:
      return "string " + v.dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

template <typename T>
T unsigned_value(const Invocation& inv, const std::string& key, const char* expected) {
  const Json& v = required(inv, key);
  if (v.is_number_unsigned() || (v.is_number_integer() && v.get<std::int64_t>() >= 0)) {
    auto n = v.get<std::uint64_t>();
    if (n > std::numeric_limits<T>::max())
      fail(inv, key, "invalid value: integer `" + v.dump() + "`, expected " + expected);
    return static_cast<T>(n);
  }
  if (v.is_number_integer())  // negative
    fail(inv, key, "invalid value: integer `" + v.dump() + "`, expected " + expected);
  fail(inv, key, "invalid type: " + describe(v) + ", expected " + expected);
}

}  // namespace

std::string text(const Invocation& inv, const std::string& key) {
  const Json& v = required(inv, key);
  if (!v.is_string()) fail(inv, key, "invalid type: " + describe(v) + ", expected a string");
  return v.get<std::string>();
}

std::optional<std::string> optional_text(const Invocation& inv, const std::string& key) {
  const Json* v = lookup(inv, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) fail(inv, key, "invalid type: " + describe(*v) + ", expected a string");
  return v->get<std::string>();
}

bool boolean(const Invocation& inv, const std::string& key) {
  const Json& v = required(inv, key);
  if (!v.is_boolean()) fail(inv, key, "invalid type: " + describe(v) + ", expected a boolean");
  return v.get<bool>();
}

std::optional<bool> optional_boolean(const Invocation& inv, const std::string& key) {
  const Json* v = lookup(inv, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) fail(inv, key, "invalid type: " + describe(*v) + ", expected a boolean");
  return v->get<bool>();
}

std::uint32_t u32(const Invocation& inv, const std::string& key) {
  return unsigned_value<std::uint32_t>(inv, key, "u32");
}

std::uint64_t u64(const Invocation& inv, const std::string& key) {
  return unsigned_value<std::uint64_t>(inv, key, "u64");
}

std::optional<std::uint64_t> optional_u64(const Invocation& inv, const std::string& key) {
  if (!lookup(inv, key)) return std::nullopt;
  return unsigned_value<std::uint64_t>(inv, key, "u64");
}

Json value(const Invocation& inv, const std::string& key) {
  const Json* v = lookup(inv, key);
  return v ? *v : Json(nullptr);
}

}  // namespace velmo::args

#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace velmo {

using Json = nlohmann::json;

// JSON text of a value; bytes that are not UTF-8 become U+FFFD instead of
// failing, so an answer can always be written.
inline std::string to_json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}
// The same for a value that keeps its keys in the order they were set.
inline std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// One command from the page: JSON arguments, or a raw body with headers.
struct Invocation {
  std::string name;
  Json args = Json::object();
  bool raw = false;
  std::string body;
  std::map<std::string, std::string> headers;  // lower-case names
  // Who sent it: the window of the calling web view (none when it has none)
  // and whether the page is the application's own.
  std::optional<std::string> window;
  bool local = false;

  const std::string* header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

// A command's one answer: a JSON value, or one message string.
struct Reply {
  bool ok = true;
  Json value;
  std::string error;
  // When set, the answer's JSON text exactly as written (member order kept).
  std::string json_text;
  // When set, a failure's body exactly as written instead of the message's
  // JSON text; only the automation seam that tests the page's bridge sets it.
  std::optional<std::string> failure_body;

  static Reply of(Json v) { return Reply{true, std::move(v), {}, {}}; }
  static Reply null() { return Reply{true, nullptr, {}, {}}; }
  static Reply text(std::string json) {
    Json parsed = Json::parse(json);
    return Reply{true, std::move(parsed), {}, std::move(json)};
  }
  // JSON text the host wrote itself, answered as it stands: read back into a
  // value it would cost as much again (a reply can be megabytes), and only
  // its text goes to the page.
  static Reply written(std::string json) { return Reply{true, nullptr, {}, std::move(json)}; }
  static Reply failure(std::string message) {
    return Reply{false, nullptr, std::move(message), {}};
  }
  static Reply failure_written(std::string body) {
    Reply r{false, nullptr, {}, {}};
    r.failure_body = std::move(body);
    return r;
  }
  std::string dump() const { return json_text.empty() ? to_json_text(value) : json_text; }
  // The body of a failed answer: the message as a JSON text.
  std::string failure_text() const {
    return failure_body ? *failure_body : to_json_text(Json(error));
  }
};

// Delivers the answer; safe to call from any thread, exactly once.
using Responder = std::function<void(Reply)>;

// Raised while reading arguments; its text is the whole answer.
class ArgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Readers for command arguments. A missing (or null) required key and a
// value of the wrong type throw ArgError with the framework's wording.
namespace args {
std::string text(const Invocation& inv, const std::string& key);
std::optional<std::string> optional_text(const Invocation& inv, const std::string& key);
bool boolean(const Invocation& inv, const std::string& key);
std::optional<bool> optional_boolean(const Invocation& inv, const std::string& key);
std::uint32_t u32(const Invocation& inv, const std::string& key);
std::uint64_t u64(const Invocation& inv, const std::string& key);
std::optional<std::uint64_t> optional_u64(const Invocation& inv, const std::string& key);
Json value(const Invocation& inv, const std::string& key);  // null when absent
}  // namespace args

}  // namespace velmo

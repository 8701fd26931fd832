#include "faults.hpp"

#include "http_types.hpp"

namespace devserver {

nlohmann::json Fault::to_json() const {
  nlohmann::json j{{"id", id},
                   {"method", method.empty() ? nlohmann::json() : nlohmann::json(method)},
                   {"path", path},
                   {"times", times < 0 ? nlohmann::json() : nlohmann::json(times)},
                   {"delayMs", delay_ms},
                   {"noContentLength", no_content_length},
                   {"endless", endless},
                   {"noAnswer", no_answer},
                   {"closeUnanswered", close_unanswered},
                   {"stripHeaders", strip_headers}};
  nlohmann::json headers = nlohmann::json::object();
  for (const auto& [name, value] : add_headers) headers[name] = value;
  j["headers"] = headers;
  j["status"] = status ? nlohmann::json(*status) : nlohmann::json();
  j["body"] = body ? nlohmann::json(*body) : nlohmann::json();
  j["breakAfter"] = break_after ? nlohmann::json(*break_after) : nlohmann::json();
  j["stallAfter"] = stall_after ? nlohmann::json(*stall_after) : nlohmann::json();
  j["resetAfter"] = reset_after ? nlohmann::json(*reset_after) : nlohmann::json();
  j["bytesPerSecond"] = bytes_per_second ? nlohmann::json(*bytes_per_second) : nlohmann::json();
  j["overrun"] = overrun ? nlohmann::json(*overrun) : nlohmann::json();
  j["readBytesPerSecond"] =
      read_bytes_per_second ? nlohmann::json(*read_bytes_per_second) : nlohmann::json();
  return j;
}

Fault Fault::from_json(const nlohmann::json& j) {
  if (!j.is_object()) bad_request("A fault is a JSON object.");
  Fault f;
  f.path = str_field(j, "path");
  if (f.path.empty() || f.path[0] != '/') bad_request("\"path\" must start with \"/\".");
  if (auto m = opt_str(j, "method")) f.method = *m;
  auto number = [&](const char* key) -> std::optional<long long> {
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    if (!j[key].is_number_integer())
      bad_request(std::string("\"") + key + "\" must be a whole number.");
    return j[key].get<long long>();
  };
  if (auto t = number("times")) f.times = static_cast<int>(*t);
  if (auto s = number("status")) {
    if (*s < 100 || *s > 599) bad_request("\"status\" must be an HTTP status.");
    f.status = static_cast<int>(*s);
  }
  if (j.contains("body") && !j["body"].is_null())
    f.body = j["body"].is_string() ? j["body"].get<std::string>() : j["body"].dump();
  if (auto d = number("delayMs")) f.delay_ms = static_cast<int>(std::max(0LL, *d));
  if (auto b = number("breakAfter")) f.break_after = static_cast<std::size_t>(std::max(0LL, *b));
  if (auto b = number("stallAfter")) f.stall_after = static_cast<std::size_t>(std::max(0LL, *b));
  if (auto b = number("resetAfter")) f.reset_after = static_cast<std::size_t>(std::max(0LL, *b));
  if (auto r = number("bytesPerSecond")) {
    if (*r < 1) bad_request("\"bytesPerSecond\" must be at least 1.");
    f.bytes_per_second = static_cast<std::uint64_t>(*r);
  }
  if (auto r = number("readBytesPerSecond")) {
    if (*r < 1) bad_request("\"readBytesPerSecond\" must be at least 1.");
    f.read_bytes_per_second = static_cast<std::size_t>(*r);
  }
  if (j.contains("overrun") && !j["overrun"].is_null()) {
    if (!j["overrun"].is_string() || j["overrun"].get<std::string>().empty())
      bad_request("\"overrun\" must be a text of at least one byte.");
    f.overrun = j["overrun"].get<std::string>();
  }
  if (j.contains("noContentLength")) f.no_content_length = j["noContentLength"].get<bool>();
  if (j.contains("endless")) f.endless = j["endless"].get<bool>();
  if (j.contains("noAnswer")) f.no_answer = j["noAnswer"].get<bool>();
  if (j.contains("headers")) {
    if (!j["headers"].is_object()) bad_request("\"headers\" must be an object of texts.");
    for (const auto& [name, value] : j["headers"].items()) {
      if (!value.is_string()) bad_request("\"headers\" must be an object of texts.");
      f.add_headers.emplace_back(name, value.get<std::string>());
    }
  }
  if (j.contains("closeUnanswered")) f.close_unanswered = j["closeUnanswered"].get<bool>();
  if (j.contains("stripHeaders"))
    for (const auto& h : j["stripHeaders"]) f.strip_headers.push_back(h.get<std::string>());
  return f;
}

bool Fault::matches(const std::string& m, const std::string& p) const {
  if (!method.empty() && method != m) return false;
  if (!path.empty() && path.back() == '*')
    return p.compare(0, path.size() - 1, path, 0, path.size() - 1) == 0;
  return p == path;
}

int FaultTable::add(Fault fault) {
  std::lock_guard lock(mutex_);
  fault.id = next_id_++;
  faults_.push_back(fault);
  return fault.id;
}

bool FaultTable::remove(int id) {
  std::lock_guard lock(mutex_);
  auto it =
      std::find_if(faults_.begin(), faults_.end(), [&](const Fault& f) { return f.id == id; });
  if (it == faults_.end()) return false;
  faults_.erase(it);
  return true;
}

void FaultTable::clear() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

nlohmann::json FaultTable::list() const {
  std::lock_guard lock(mutex_);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& f : faults_) out.push_back(f.to_json());
  return out;
}

std::optional<Fault> FaultTable::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->matches(method, path)) continue;
    Fault used = *it;
    if (it->times > 0 && --it->times == 0) faults_.erase(it);
    return used;
  }
  return std::nullopt;
}

}  // namespace devserver

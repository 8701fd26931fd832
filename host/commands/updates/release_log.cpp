#include "commands/updates/release_log.hpp"

#include <nlohmann/json.hpp>

#include "commands/updates/feed_json.hpp"
#include "framework/command.hpp"

namespace velmo::updates {

std::string changelog_url(const std::string& release_dir,
                          std::chrono::system_clock::time_point now) {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  return release_dir + "changelog.json?t=" + std::to_string(seconds < 0 ? 0 : seconds);
}

std::optional<std::string> read_release_log(std::string_view text) {
  auto parsed = parse_feed_json(text);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& entry : *parsed) {
    if (!entry.is_object()) return std::nullopt;
    nlohmann::ordered_json release;
    for (const char* key : {"version", "date", "notes"}) {
      auto field = entry.find(key);
      if (field == entry.end() || !field->is_string()) return std::nullopt;
      release[key] = field->get<std::string>();
    }
    out.push_back(std::move(release));
  }
  return to_json_text(out);
}

}  // namespace velmo::updates

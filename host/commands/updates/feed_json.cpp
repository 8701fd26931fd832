#include "commands/updates/feed_json.hpp"

#include "framework/json_read.hpp"

namespace velmo::updates {

std::optional<nlohmann::json> parse_feed_json(std::string_view text, int max_depth) {
  return read_json(text, max_depth);
}

}  // namespace velmo::updates

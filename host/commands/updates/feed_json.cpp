#include "commands/updates/feed_json.hpp"

namespace velmo::updates {
namespace {
struct TooDeep {};
}  // namespace

std::optional<nlohmann::json> parse_feed_json(std::string_view text, int max_depth) {
  auto bounded = [max_depth](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
    if (depth > max_depth) throw TooDeep{};
    return true;
  };
  try {
    nlohmann::json value = nlohmann::json::parse(text, bounded, false);
    if (value.is_discarded()) return std::nullopt;
    return value;
  } catch (const TooDeep&) {
    return std::nullopt;
  }
}

}  // namespace velmo::updates

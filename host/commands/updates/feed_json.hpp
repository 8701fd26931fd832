#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace velmo::updates {

// Parses a file of the release feed; nullopt when it is not JSON or nests
// deeper than `max_depth`.
std::optional<nlohmann::json> parse_feed_json(std::string_view text, int max_depth = 8);

}  // namespace velmo::updates

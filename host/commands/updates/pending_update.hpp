#pragma once

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>

namespace velmo {

// The update found by the last check, kept until it is installed.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<nlohmann::json> update;
};

}  // namespace velmo

#pragma once

#include <mutex>
#include <optional>

#include "commands/updates/offered_release.hpp"

namespace velmo {

// The update found by the last check, kept until it is installed, and
// whether an install runs.
struct PendingUpdate {
  std::mutex mutex;
  std::optional<updates::OfferedRelease> update;
  bool installing = false;
};

}  // namespace velmo

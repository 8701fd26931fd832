#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::updates {

// "<release dir>changelog.json?t=<seconds since 1970>"; a clock before 1970 counts as 0.
std::string changelog_url(const std::string& release_dir,
                          std::chrono::system_clock::time_point now);

// The change log's entries as {version, date, notes}, in the file's order,
// as JSON text; nullopt when the file is not such a list.
std::optional<std::string> read_release_log(std::string_view text);

}  // namespace velmo::updates

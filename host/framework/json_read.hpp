#pragma once

#include <optional>
#include <string_view>

#include "framework/command.hpp"

namespace velmo {

// The deepest nesting of arrays and objects the host reads. Copying, dumping
// and freeing a value recurse once per level, so deeper input could exhaust
// a thread's stack.
inline constexpr int JSON_DEPTH_MAX = 512;

// Whether the JSON text nests arrays and objects at most `max_depth` deep.
// Counts without parsing (brackets inside strings are skipped), so it is
// safe on any input.
bool json_depth_within(std::string_view text, int max_depth = JSON_DEPTH_MAX);

// Every JSON text the host reads from the page, the service or a file goes
// through here: nothing when the text is not JSON or nests too deep.
std::optional<Json> read_json(std::string_view text, int max_depth = JSON_DEPTH_MAX);

// A command's answer to arguments that nest deeper than JSON_DEPTH_MAX.
std::string too_deep_text(const std::string& command);

}  // namespace velmo

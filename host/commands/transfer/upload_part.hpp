#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/command.hpp"
#include "framework/runtime.hpp"

namespace velmo {
class App;
}

namespace velmo::transfer {

inline constexpr std::size_t PART_SLICE_BYTES = 262144;

// "x-part": decimal digits with an optional leading "+", at most 2^32 - 1.
std::optional<std::uint32_t> parse_part_number(std::string_view text);

// Sends one presigned part to storage and answers its ETag.
Task<Reply> upload_part(App& app, Invocation inv);

}  // namespace velmo::transfer

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace velmo::os {

// A picture as rows of 8-bit red, green, blue and alpha, top row first.
struct RgbaPicture {
  std::vector<std::uint8_t> rgba;
  int width = 0, height = 0;
};

// Decodes a picture file's bytes (PNG, say); nothing when they are none.
std::optional<RgbaPicture> decode_picture(const std::uint8_t* bytes, std::size_t size);

}  // namespace velmo::os

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace velmo::assets {

struct AssetEntry {
  const char* key;
  std::size_t offset;      // into the blob
  std::size_t size;        // stored (brotli) bytes
  std::size_t plain_size;  // bytes once decompressed
};

struct Displacement {
  std::uint32_t d1, d2;
};

// The embedded web build: brotli streams in one blob, found through a
// perfect-hash map keyed by URL path.
struct AssetTable {
  std::uint64_t seed;
  const Displacement* disps;
  std::size_t disps_len;
  const AssetEntry* entries;
  std::size_t entries_len;
  const unsigned char* blob;

  // The entry whose key is exactly `path`; one hash, one comparison.
  const AssetEntry* find(std::string_view path) const;
  // Tries `path`, then `path` + ".html", + "/index.html", then "index.html".
  const AssetEntry* resolve(std::string_view path) const;
  std::string_view stored(const AssetEntry& e) const {
    return {reinterpret_cast<const char*>(blob) + e.offset, e.size};
  }
};

// Decompresses one stored asset in full.
std::optional<std::string> decompress(std::string_view stored, std::size_t plain_size_hint = 0);

// The table generated from the web build at compile time.
const AssetTable& embedded_assets();

}  // namespace velmo::assets

#pragma once

#include <cstdint>
#include <string_view>

namespace velmo::assets {

// The hash of the asset table's perfect-hash map, shared by the build-time
// generator and the lookup so both place every key in the same slot.
inline std::uint64_t hash_key(std::uint64_t seed, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  // splitmix64 finaliser spreads the bits for the three fields below.
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

struct HashParts {
  std::uint32_t g, f1, f2;
};

inline HashParts split_hash(std::uint64_t h) {
  return {static_cast<std::uint32_t>(h >> 42), static_cast<std::uint32_t>((h >> 21) & 0x1fffff),
          static_cast<std::uint32_t>(h & 0x1fffff)};
}

inline std::uint32_t slot_of(const HashParts& p, std::uint32_t d1, std::uint32_t d2,
                             std::uint32_t len) {
  return static_cast<std::uint32_t>((static_cast<std::uint64_t>(p.f1) * d1 + d2 + p.f2) % len);
}

}  // namespace velmo::assets

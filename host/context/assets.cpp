#include "context/assets.hpp"

#include <brotli/decode.h>

#include <cstring>

#include "context/asset_hash.hpp"

namespace velmo::assets {

const AssetEntry* AssetTable::find(std::string_view path) const {
  if (entries_len == 0 || disps_len == 0) return nullptr;
  if (path.empty() || path.front() != '/') {
    // Keys are URL paths; a bare name is looked up under the root.
    std::string rooted = "/" + std::string(path);
    return find(rooted);
  }
  auto parts = split_hash(hash_key(seed, path));
  const auto& d = disps[parts.g % disps_len];
  const AssetEntry& e =
      entries[slot_of(parts, d.d1, d.d2, static_cast<std::uint32_t>(entries_len))];
  return std::string_view(e.key) == path ? &e : nullptr;
}

const AssetEntry* AssetTable::resolve(std::string_view path) const {
  if (auto* e = find(path)) return e;
  std::string candidate(path);
  candidate += ".html";
  if (auto* e = find(candidate)) return e;
  candidate.assign(path);
  candidate += "/index.html";
  if (auto* e = find(candidate)) return e;
  return find("index.html");
}

std::optional<std::string> decompress(std::string_view stored, std::size_t plain_size_hint) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  out.reserve(plain_size_hint ? plain_size_hint : stored.size() * 3);
  const uint8_t* next_in = reinterpret_cast<const uint8_t*>(stored.data());
  size_t avail_in = stored.size();
  uint8_t buffer[64 * 1024];
  BrotliDecoderResult result;
  do {
    uint8_t* next_out = buffer;
    size_t avail_out = sizeof buffer;
    result =
        BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.append(reinterpret_cast<char*>(buffer), sizeof buffer - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace velmo::assets

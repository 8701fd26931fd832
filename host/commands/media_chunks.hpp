#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "commands/media.hpp"

namespace velmo {

class App;

inline constexpr std::uint64_t CHUNK_SIZE = 1'048'576;
inline constexpr std::size_t MAX_CHUNKS = 96;
inline constexpr int RANGE_ATTEMPTS = 2;

// What the service said about a file: its total size and content type.
struct MediaMeta {
  std::uint64_t total = 0;
  std::string content_type;
};

using ChunkKey = std::pair<std::string, std::uint64_t>;  // media path, chunk index

// Recently fetched 1 MiB pieces of files, oldest first in `order`. A key is
// in `order` exactly when its chunk is in `chunks`.
struct MediaStore {
  std::unordered_map<std::string, MediaMeta> meta;
  std::map<ChunkKey, std::shared_ptr<const std::string>> chunks;
  std::deque<ChunkKey> order;
};

// True when the store has no chunk `index` of the file. Call with the lock held.
bool chunk_missing(const MediaStore& store, const std::string& media_path, std::uint64_t index);

// A range answer (206 or 416) from memory, fetching the missing chunks with
// at most one request per attempt; nullopt gives the request up to the
// pass-through.
std::optional<SchemeResponse> serve_from_chunks(App& app, const std::string& media_path,
                                                const ByteRange& range);

// One ranged request for chunks `first` to `last`, cut into the store.
bool fetch_chunks(App& app, const std::string& media_path, std::uint64_t first, std::uint64_t last);

// Puts a ranged answer that starts at chunk `first` into MEDIA_STORE with the
// file's total and type, then drops the oldest chunks beyond MAX_CHUNKS.
// False when the store is broken.
bool store_fetched_chunks(const std::string& media_path, std::uint64_t first, MediaMeta meta,
                          std::string_view body);

// Starts one background download of the whole file when it is small enough,
// not on disk and not already being downloaded. True when it started one.
bool run_download_trigger(App& app, const std::string& media_path);

// MEDIA_INFLIGHT: the files whose background download is running. Adding
// answers false when the path was already there or the set is broken.
bool media_inflight_add(const std::string& media_path);
void media_inflight_remove(const std::string& media_path);

// Tests only.
namespace media_store_testing {
void reset();
// Makes a task fail while it holds the MEDIA_STORE or MEDIA_INFLIGHT lock.
void break_store();
void break_inflight();
std::size_t chunk_count();
bool has_chunk(const std::string& media_path, std::uint64_t index);
std::optional<MediaMeta> meta(const std::string& media_path);
std::deque<ChunkKey> order();
bool inflight(const std::string& media_path);
std::size_t inflight_count();
}  // namespace media_store_testing

}  // namespace velmo

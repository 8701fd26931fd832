#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "commands/media/scheme.hpp"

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

// MEDIA_STORE: the application's chunk store behind its one lock, which
// counts as broken once a task failed while holding it.
class ChunkStore {
 public:
  // Runs `fn` with the store locked; nullopt (and `fn` not run) when broken.
  template <typename Fn>
  auto with_store(Fn&& fn) -> std::optional<decltype(fn(std::declval<MediaStore&>()))> {
    std::lock_guard lock(mutex_);
    if (broken_) return std::nullopt;
    Breaker breaker(broken_);
    return fn(store_);
  }

  // What the store holds, for a look from outside.
  std::optional<MediaMeta> meta(const std::string& media_path);
  bool has_chunk(const std::string& media_path, std::uint64_t index);
  std::size_t chunk_count();
  std::deque<ChunkKey> order();

#ifdef VELMO_TEST_BUILD
  // Makes a task fail while it holds the lock.
  void break_for_testing();
#endif

 private:
  // Marks the store broken when it is left by an exception.
  struct Breaker {
    explicit Breaker(bool& broken) : broken_(broken), unwinding_(std::uncaught_exceptions()) {}
    ~Breaker() {
      if (std::uncaught_exceptions() > unwinding_) broken_ = true;
    }
    bool& broken_;
    int unwinding_;
  };

  std::mutex mutex_;
  bool broken_ = false;
  MediaStore store_;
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

// Puts a ranged answer that starts at chunk `first` into the store with the
// file's total and type, then drops the oldest chunks beyond MAX_CHUNKS.
// False when the store is broken.
bool store_fetched_chunks(ChunkStore& store, const std::string& media_path, std::uint64_t first,
                          MediaMeta meta, std::string_view body);

}  // namespace velmo

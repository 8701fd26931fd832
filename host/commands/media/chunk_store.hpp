#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "commands/media/scheme.hpp"
#include "framework/runtime.hpp"

namespace velmo {

class App;
class MediaAccount;

inline constexpr std::uint64_t CHUNK_SIZE = 1'048'576;
inline constexpr std::size_t MAX_CHUNKS = 96;
inline constexpr int RANGE_ATTEMPTS = 2;
// The most chunks one range answer from memory spans: those of an open
// range (4 MiB can straddle five). A longer explicit range streams from the
// service instead of being fetched and assembled whole.
inline constexpr std::uint64_t CHUNK_SPAN_MAX = 5;

// What the service said about a file: its total size and content type.
struct MediaMeta {
  std::uint64_t total = 0;
  std::string content_type;
};

using ChunkKey = std::pair<std::string, std::uint64_t>;  // media path, chunk index

// MEDIA_STORE: recently fetched 1 MiB pieces of files behind one lock,
// oldest first in their order of insertion; at most MAX_CHUNKS after every
// insertion. Nothing that can fail runs under the lock: what an insertion
// adds is made before it is taken, and a range's bytes are copied after it
// is left.
class ChunkStore {
 public:
  ChunkStore() = default;
  ChunkStore(const ChunkStore&) = delete;
  ChunkStore& operator=(const ChunkStore&) = delete;

  std::optional<MediaMeta> meta(std::string_view media_path);
  // Whether `length` bytes can be the whole file: its total is not known,
  // or is that.
  bool could_be_whole(std::string_view media_path, std::uint64_t length);
  bool has_chunk(std::string_view media_path, std::uint64_t index);
  std::size_t chunk_count();
  std::deque<ChunkKey> order();

  // Which of the chunks `first` to `last` are not held, in ascending order.
  // nullopt when the span is more than one answer from memory may hold.
  std::optional<std::vector<std::uint64_t>> missing(std::string_view media_path,
                                                    std::uint64_t first, std::uint64_t last);

  // Puts a ranged answer that starts at chunk `first` into the store with the
  // file's total and type, then drops the oldest chunks beyond MAX_CHUNKS. A
  // chunk fetched again keeps its place in the order. Given an `account`,
  // only while `epoch` is still its account, which is checked under the
  // store's lock: a change of account empties the store after it has moved
  // on, so nothing the old account fetched stays. Answers whether it went in.
  bool insert(const std::string& media_path, std::uint64_t first, MediaMeta meta,
              std::string_view body, const MediaAccount* account = nullptr,
              std::uint64_t epoch = 0);

  // The bytes from `start` to `last` (both within the file), when every chunk
  // that holds them is there.
  enum class Assembly { answered, retry, give_up };
  struct Range {
    Assembly outcome = Assembly::give_up;
    std::uint64_t last = 0, total = 0;
    std::string content_type;
    std::string body;
  };
  Range assemble(std::string_view media_path, const ByteRange& range);

  // Forgets every chunk and every file's total and type.
  void clear();

 private:
  struct Meta {
    std::uint64_t total = 0;
    std::shared_ptr<const std::string> content_type;
  };
  using Key = std::pair<std::string_view, std::uint64_t>;
  struct KeyLess {
    using is_transparent = void;
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
      return std::tie(a.first, a.second) < std::tie(b.first, b.second);
    }
  };
  struct ChunkKeyLess {
    using is_transparent = void;
    static Key view(const ChunkKey& k) noexcept { return {k.first, k.second}; }
    static Key view(const Key& k) noexcept { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const noexcept {
      return KeyLess{}(view(a), view(b));
    }
  };

  std::mutex mutex_;
  std::map<std::string, Meta, std::less<>> meta_;
  std::map<ChunkKey, std::shared_ptr<const std::string>, ChunkKeyLess> chunks_;
  std::list<ChunkKey> order_;  // oldest first; a key is here exactly when its chunk is held
};

// A range answer (206 or 416) from memory, fetching the missing chunks with
// at most one request per attempt; nullopt gives the request up to the
// pass-through. The fetched bytes and the answer are reserved from the
// media budget first; a request that `life` says has gone gives up.
Task<std::optional<SchemeResponse>> serve_from_chunks(App& app, std::string media_path,
                                                      ByteRange range,
                                                      std::shared_ptr<RequestLife> life = nullptr);

// One ranged request for chunks `first` to `last`, cut into the store; it
// stops, failed, once the web view lets `life`'s request go.
Task<bool> fetch_chunks(App& app, std::string media_path, std::uint64_t first, std::uint64_t last,
                        std::shared_ptr<RequestLife> life = nullptr);

}  // namespace velmo

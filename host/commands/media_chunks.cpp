#include "commands/media_chunks.hpp"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

#include "commands/media_cache.hpp"
#include "commands/media_client.hpp"
#include "platform/runtime.hpp"

namespace velmo {
namespace {

// A mutex that counts as broken once a task failed while holding it: every
// later holder sees `broken()` and leaves the data alone.
class BreakableMutex {
 public:
  class Guard {
   public:
    explicit Guard(BreakableMutex& m) : m_(m), unwinding_(std::uncaught_exceptions()) {
      m_.mutex_.lock();
    }
    ~Guard() {
      if (std::uncaught_exceptions() > unwinding_) m_.broken_ = true;
      m_.mutex_.unlock();
    }
    bool broken() const { return m_.broken_; }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

   private:
    BreakableMutex& m_;
    int unwinding_;
  };

  Guard lock() { return Guard(*this); }
  void mend() {
    std::lock_guard lock(mutex_);
    broken_ = false;
  }

 private:
  std::mutex mutex_;
  bool broken_ = false;
};

struct StoreCell {
  BreakableMutex mutex;
  MediaStore store;
};

// MEDIA_STORE
StoreCell& media_store() {
  static StoreCell cell;
  return cell;
}

struct InflightCell {
  BreakableMutex mutex;
  std::set<std::string> paths;
};

// MEDIA_INFLIGHT
InflightCell& media_inflight() {
  static InflightCell cell;
  return cell;
}

std::string decimal(std::uint64_t n) {
  return std::to_string(n);
}

enum class Assembly { answered, retry, give_up };

}  // namespace

bool chunk_missing(const MediaStore& store, const std::string& media_path, std::uint64_t index) {
  return store.chunks.find(ChunkKey{media_path, index}) == store.chunks.end();
}

bool store_fetched_chunks(const std::string& media_path, std::uint64_t first, MediaMeta meta,
                          std::string_view body) {
  auto& cell = media_store();
  auto guard = cell.mutex.lock();
  if (guard.broken()) return false;
  MediaStore& store = cell.store;
  store.meta[media_path] = std::move(meta);
  for (std::uint64_t k = 0; k * CHUNK_SIZE < body.size(); ++k) {
    auto piece = std::make_shared<const std::string>(body.substr(k * CHUNK_SIZE, CHUNK_SIZE));
    ChunkKey key{media_path, first + k};
    bool inserted = store.chunks.insert_or_assign(key, std::move(piece)).second;
    // A chunk fetched again keeps its place in the order.
    if (inserted) store.order.push_back(std::move(key));
  }
  while (store.order.size() > MAX_CHUNKS) {
    store.chunks.erase(store.order.front());
    store.order.pop_front();
  }
  return true;
}

bool fetch_chunks(App& app, const std::string& media_path, std::uint64_t first,
                  std::uint64_t last) {
  const std::string range =
      "bytes=" + decimal(first * CHUNK_SIZE) + "-" + decimal(last * CHUNK_SIZE + CHUNK_SIZE - 1);
  auto response = media_client().get(media_api_base() + media_path, upstream_headers(app, range));
  if (!response || response->status != 206) return false;
  const std::string* content_range = response->header("content-range");
  if (!content_range || !is_visible_header_text(*content_range)) return false;
  const size_t slash = content_range->rfind('/');
  auto total = parse_range_number(slash == std::string::npos
                                      ? std::string_view(*content_range)
                                      : std::string_view(*content_range).substr(slash + 1));
  if (!total) return false;
  if (!response->body_read) return false;
  return store_fetched_chunks(media_path, first,
                              MediaMeta{*total, upstream_content_type(*response)}, response->body);
}

std::optional<SchemeResponse> serve_from_chunks(App& app, const std::string& media_path,
                                                const ByteRange& range) {
  auto& cell = media_store();
  for (int attempt = 0; attempt < RANGE_ATTEMPTS; ++attempt) {
    std::optional<MediaMeta> meta;
    {
      auto guard = cell.mutex.lock();
      if (guard.broken()) return std::nullopt;
      if (auto it = cell.store.meta.find(media_path); it != cell.store.meta.end())
        meta = it->second;
    }

    std::uint64_t first_wanted = range.start >> 20, last_wanted = range.start >> 20;
    if (meta) {
      if (range.start >= meta->total) {
        SchemeResponse unsatisfiable{
            416, {{"content-range", "bytes */" + decimal(meta->total)}}, {}};
        run_download_trigger(app, media_path);
        return unsatisfiable;
      }
      last_wanted = std::min(meta->total - 1, range.last_wanted()) >> 20;
    }

    std::vector<std::uint64_t> missing;
    {
      auto guard = cell.mutex.lock();
      if (guard.broken()) return std::nullopt;
      for (std::uint64_t i = first_wanted; i <= last_wanted; ++i)
        if (chunk_missing(cell.store, media_path, i)) missing.push_back(i);
    }
    // The lock is never held while the service is asked.
    if (!missing.empty() && !fetch_chunks(app, media_path, missing.front(), missing.back()))
      return std::nullopt;

    SchemeResponse answer;
    Assembly outcome;
    {
      auto guard = cell.mutex.lock();
      if (guard.broken()) return std::nullopt;
      outcome = [&] {
        auto it = cell.store.meta.find(media_path);
        if (it == cell.store.meta.end()) return Assembly::retry;
        const MediaMeta& known = it->second;
        const std::uint64_t last =
            std::min(known.total == 0 ? 0 : known.total - 1, range.last_wanted());
        if (last < range.start) return Assembly::give_up;
        std::string body;
        body.reserve(last - range.start + 1);
        for (std::uint64_t p = range.start; p <= last;) {
          auto chunk = cell.store.chunks.find(ChunkKey{media_path, p >> 20});
          if (chunk == cell.store.chunks.end()) return Assembly::give_up;
          const std::string& bytes = *chunk->second;
          const std::uint64_t position = p & (CHUNK_SIZE - 1);
          if (position >= bytes.size()) return Assembly::retry;
          const std::uint64_t n = std::min<std::uint64_t>(bytes.size() - position, last + 1 - p);
          body.append(bytes, position, n);
          p += n;
        }
        answer.status = 206;
        answer.headers = {{"content-type", known.content_type},
                          {"content-range", "bytes " + decimal(range.start) + "-" + decimal(last) +
                                                "/" + decimal(known.total)},
                          {"content-length", decimal(last - range.start + 1)},
                          {"accept-ranges", "bytes"},
                          {"cache-control", "private, max-age=3600"}};
        answer.body = std::move(body);
        return Assembly::answered;
      }();
    }
    if (outcome == Assembly::give_up) return std::nullopt;
    if (outcome == Assembly::retry) continue;
    run_download_trigger(app, media_path);
    return answer;
  }
  return std::nullopt;
}

bool run_download_trigger(App& app, const std::string& media_path) {
  {
    auto& cell = media_store();
    auto guard = cell.mutex.lock();
    if (guard.broken()) return false;
    auto it = cell.store.meta.find(media_path);
    if (it == cell.store.meta.end() || it->second.total > CACHE_FILE_MAX) return false;
  }
  // The one file-system call made in the request's own task.
  if (auto paths = media_cache_paths(media_path)) {
    std::error_code ec;
    if (std::filesystem::exists(paths->bin, ec)) return false;
  }
  if (!media_inflight_add(media_path)) return false;
  Runtime::get().spawn([&app, media_path] { prefetch_media(app, media_path); });
  return true;
}

bool media_inflight_add(const std::string& media_path) {
  auto& cell = media_inflight();
  auto guard = cell.mutex.lock();
  if (guard.broken()) return false;
  return cell.paths.insert(media_path).second;
}

void media_inflight_remove(const std::string& media_path) {
  auto& cell = media_inflight();
  auto guard = cell.mutex.lock();
  if (guard.broken()) return;
  cell.paths.erase(media_path);
}

namespace media_store_testing {

void reset() {
  auto& store = media_store();
  store.mutex.mend();
  {
    auto guard = store.mutex.lock();
    store.store = MediaStore{};
  }
  auto& inflight = media_inflight();
  inflight.mutex.mend();
  auto guard = inflight.mutex.lock();
  inflight.paths.clear();
}

void break_store() {
  try {
    auto guard = media_store().mutex.lock();
    throw std::runtime_error("failed while holding the store");
  } catch (const std::runtime_error&) {
  }
}

void break_inflight() {
  try {
    auto guard = media_inflight().mutex.lock();
    throw std::runtime_error("failed while holding the set");
  } catch (const std::runtime_error&) {
  }
}

std::size_t chunk_count() {
  auto guard = media_store().mutex.lock();
  return media_store().store.chunks.size();
}

bool has_chunk(const std::string& media_path, std::uint64_t index) {
  auto guard = media_store().mutex.lock();
  return !chunk_missing(media_store().store, media_path, index);
}

std::optional<MediaMeta> meta(const std::string& media_path) {
  auto guard = media_store().mutex.lock();
  auto& m = media_store().store.meta;
  if (auto it = m.find(media_path); it != m.end()) return it->second;
  return std::nullopt;
}

std::deque<ChunkKey> order() {
  auto guard = media_store().mutex.lock();
  return media_store().store.order;
}

bool inflight(const std::string& media_path) {
  auto guard = media_inflight().mutex.lock();
  return media_inflight().paths.count(media_path) != 0;
}

std::size_t inflight_count() {
  auto guard = media_inflight().mutex.lock();
  return media_inflight().paths.size();
}

}  // namespace media_store_testing

}  // namespace velmo

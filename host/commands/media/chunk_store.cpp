#include "commands/media/chunk_store.hpp"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "commands/media/media_client.hpp"
#include "platform/app.hpp"
#include "platform/text.hpp"

namespace velmo {
namespace {

std::string decimal(std::uint64_t n) {
  return std::to_string(n);
}

enum class Assembly { answered, retry, give_up };

}  // namespace

std::optional<MediaMeta> ChunkStore::meta(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  if (auto it = store_.meta.find(media_path); it != store_.meta.end()) return it->second;
  return std::nullopt;
}

bool ChunkStore::has_chunk(const std::string& media_path, std::uint64_t index) {
  std::lock_guard lock(mutex_);
  return !chunk_missing(store_, media_path, index);
}

std::size_t ChunkStore::chunk_count() {
  std::lock_guard lock(mutex_);
  return store_.chunks.size();
}

std::deque<ChunkKey> ChunkStore::order() {
  std::lock_guard lock(mutex_);
  return store_.order;
}

#ifdef VELMO_TEST_BUILD
void ChunkStore::break_for_testing() {
  try {
    with_store(
        [](MediaStore&) -> bool { throw std::runtime_error("failed while holding the store"); });
  } catch (const std::runtime_error&) {
  }
}
#endif

bool chunk_missing(const MediaStore& store, const std::string& media_path, std::uint64_t index) {
  return store.chunks.find(ChunkKey{media_path, index}) == store.chunks.end();
}

bool store_fetched_chunks(ChunkStore& cell, const std::string& media_path, std::uint64_t first,
                          MediaMeta meta, std::string_view body) {
  return cell
      .with_store([&](MediaStore& store) {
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
      })
      .has_value();
}

bool fetch_chunks(App& app, const std::string& media_path, std::uint64_t first,
                  std::uint64_t last) {
  const std::string range =
      "bytes=" + decimal(first * CHUNK_SIZE) + "-" + decimal(last * CHUNK_SIZE + CHUNK_SIZE - 1);
  auto response = media_get(app, media_path, upstream_headers(app, range));
  if (!response || response->status != 206) return false;
  const std::string* content_range = response->header("content-range");
  if (!content_range || !is_visible_ascii(*content_range)) return false;
  const size_t slash = content_range->rfind('/');
  auto total = parse_range_number(slash == std::string::npos
                                      ? std::string_view(*content_range)
                                      : std::string_view(*content_range).substr(slash + 1));
  if (!total) return false;
  if (!response->body_read) return false;
  return store_fetched_chunks(app.state().get<ChunkStore>(), media_path, first,
                              MediaMeta{*total, upstream_content_type(*response)}, response->body);
}

std::optional<SchemeResponse> serve_from_chunks(App& app, const std::string& media_path,
                                                const ByteRange& range) {
  auto& cell = app.state().get<ChunkStore>();
  for (int attempt = 0; attempt < RANGE_ATTEMPTS; ++attempt) {
    auto known = cell.with_store([&](MediaStore& store) {
      auto it = store.meta.find(media_path);
      return it == store.meta.end() ? std::optional<MediaMeta>() : it->second;
    });
    if (!known) return std::nullopt;
    const std::optional<MediaMeta>& meta = *known;

    std::uint64_t first_wanted = range.start >> 20, last_wanted = range.start >> 20;
    if (meta) {
      if (range.start >= meta->total)
        return SchemeResponse{416, {{"content-range", "bytes */" + decimal(meta->total)}}, {}};
      last_wanted = std::min(meta->total - 1, range.last_wanted()) >> 20;
    }

    auto missing = cell.with_store([&](MediaStore& store) {
      std::vector<std::uint64_t> out;
      for (std::uint64_t i = first_wanted; i <= last_wanted; ++i)
        if (chunk_missing(store, media_path, i)) out.push_back(i);
      return out;
    });
    if (!missing) return std::nullopt;
    // The lock is never held while the service is asked.
    if (!missing->empty() && !fetch_chunks(app, media_path, missing->front(), missing->back()))
      return std::nullopt;

    SchemeResponse answer;
    auto outcome = cell.with_store([&](MediaStore& store) {
      auto it = store.meta.find(media_path);
      if (it == store.meta.end()) return Assembly::retry;
      const MediaMeta& file = it->second;
      const std::uint64_t last =
          std::min(file.total == 0 ? 0 : file.total - 1, range.last_wanted());
      if (last < range.start) return Assembly::give_up;
      std::string body;
      body.reserve(last - range.start + 1);
      for (std::uint64_t p = range.start; p <= last;) {
        auto chunk = store.chunks.find(ChunkKey{media_path, p >> 20});
        if (chunk == store.chunks.end()) return Assembly::give_up;
        const std::string& bytes = *chunk->second;
        const std::uint64_t position = p & (CHUNK_SIZE - 1);
        if (position >= bytes.size()) return Assembly::retry;
        const std::uint64_t n = std::min<std::uint64_t>(bytes.size() - position, last + 1 - p);
        body.append(bytes, position, n);
        p += n;
      }
      answer.status = 206;
      answer.headers = {{"content-type", file.content_type},
                        {"content-range", "bytes " + decimal(range.start) + "-" + decimal(last) +
                                              "/" + decimal(file.total)},
                        {"content-length", decimal(last - range.start + 1)},
                        {"accept-ranges", "bytes"},
                        {"cache-control", "private, max-age=3600"}};
      answer.body = std::move(body);
      return Assembly::answered;
    });
    if (!outcome || *outcome == Assembly::give_up) return std::nullopt;
    if (*outcome == Assembly::retry) continue;
    return answer;
  }
  return std::nullopt;
}

}  // namespace velmo

#include "commands/media/chunk_store.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

#include "commands/media/account_media.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/serving_memory.hpp"
#include "framework/text.hpp"
#include "os/app.hpp"

namespace velmo {
namespace {

std::string decimal(std::uint64_t n) {
  return std::to_string(n);
}

struct ContentRange {
  std::uint64_t first = 0, last = 0, total = 0;
};

// "bytes FIRST-LAST/TOTAL" with LAST below TOTAL.
std::optional<ContentRange> parse_content_range(std::string_view text) {
  if (!is_visible_ascii(text) || text.substr(0, 6) != "bytes ") return std::nullopt;
  text.remove_prefix(6);
  const size_t dash = text.find('-'), slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash)
    return std::nullopt;
  auto first = parse_range_number(text.substr(0, dash));
  auto last = parse_range_number(text.substr(dash + 1, slash - dash - 1));
  auto total = parse_range_number(text.substr(slash + 1));
  if (!first || !last || !total || *last < *first || *last >= *total) return std::nullopt;
  return ContentRange{*first, *last, *total};
}

}  // namespace

std::optional<MediaMeta> ChunkStore::meta(std::string_view media_path) {
  Meta found;
  {
    std::lock_guard lock(mutex_);
    auto it = meta_.find(media_path);
    if (it == meta_.end()) return std::nullopt;
    found = it->second;
  }
  return MediaMeta{found.total, *found.content_type};
}

bool ChunkStore::could_be_whole(std::string_view media_path, std::uint64_t length) {
  std::lock_guard lock(mutex_);
  auto it = meta_.find(media_path);
  return it == meta_.end() || it->second.total == length;
}

bool ChunkStore::has_chunk(std::string_view media_path, std::uint64_t index) {
  std::lock_guard lock(mutex_);
  return chunks_.find(Key{media_path, index}) != chunks_.end();
}

std::size_t ChunkStore::chunk_count() {
  std::lock_guard lock(mutex_);
  return chunks_.size();
}

std::deque<ChunkKey> ChunkStore::order() {
  std::list<ChunkKey> copy;
  {
    std::lock_guard lock(mutex_);
    copy = order_;
  }
  return std::deque<ChunkKey>(copy.begin(), copy.end());
}

std::optional<std::vector<std::uint64_t>> ChunkStore::missing(std::string_view media_path,
                                                              std::uint64_t first,
                                                              std::uint64_t last) {
  // A span the store cannot hold at once could never be assembled.
  if (last < first || last - first >= CHUNK_SPAN_MAX) return std::nullopt;
  std::vector<std::uint64_t> out;
  out.reserve(static_cast<std::size_t>(last - first + 1));
  std::lock_guard lock(mutex_);
  for (std::uint64_t i = first; i <= last; ++i)
    if (chunks_.find(Key{media_path, i}) == chunks_.end()) out.push_back(i);
  return out;
}

bool ChunkStore::insert(const std::string& media_path, std::uint64_t first, MediaMeta meta,
                        std::string_view body, const MediaAccount* account, std::uint64_t epoch) {
  // Everything the store takes in is made here, outside the lock.
  std::map<std::string, Meta, std::less<>> fresh_meta;
  fresh_meta.emplace(media_path,
                     Meta{meta.total, std::make_shared<const std::string>(meta.content_type)});
  std::map<ChunkKey, std::shared_ptr<const std::string>, ChunkKeyLess> fresh;
  std::list<ChunkKey> fresh_order;
  for (std::uint64_t k = 0; k * CHUNK_SIZE < body.size(); ++k) {
    ChunkKey key{media_path, first + k};
    fresh.emplace(key,
                  std::make_shared<const std::string>(body.substr(k * CHUNK_SIZE, CHUNK_SIZE)));
    fresh_order.push_back(std::move(key));
  }

  std::lock_guard lock(mutex_);
  if (account && account->epoch() != epoch) return false;
  if (auto it = meta_.find(media_path); it != meta_.end())
    it->second = std::move(fresh_meta.begin()->second);
  else
    meta_.insert(fresh_meta.extract(fresh_meta.begin()));
  for (auto place = fresh_order.begin(); place != fresh_order.end();) {
    auto next = std::next(place);
    auto node = fresh.extract(fresh.find(ChunkKeyLess::view(*place)));
    auto held = chunks_.find(ChunkKeyLess::view(*place));
    if (held != chunks_.end()) {
      held->second = std::move(node.mapped());
    } else {
      chunks_.insert(std::move(node));
      order_.splice(order_.end(), fresh_order, place);
    }
    place = next;
  }
  while (order_.size() > MAX_CHUNKS) {
    chunks_.erase(chunks_.find(ChunkKeyLess::view(order_.front())));
    order_.pop_front();
  }
  return true;
}

ChunkStore::Range ChunkStore::assemble(std::string_view media_path, const ByteRange& range) {
  Range out;
  std::vector<std::shared_ptr<const std::string>> pieces;
  pieces.reserve(CHUNK_SPAN_MAX);
  std::shared_ptr<const std::string> content_type;
  {
    std::lock_guard lock(mutex_);
    auto it = meta_.find(media_path);
    if (it == meta_.end()) {
      out.outcome = Assembly::retry;
      return out;
    }
    const Meta& file = it->second;
    out.total = file.total;
    out.last = std::min(file.total == 0 ? 0 : file.total - 1, range.last_wanted());
    if (out.last < range.start) return out;
    if ((out.last >> 20) - (range.start >> 20) >= CHUNK_SPAN_MAX) return out;
    for (std::uint64_t i = range.start >> 20; i <= out.last >> 20; ++i) {
      auto chunk = chunks_.find(Key{media_path, i});
      if (chunk == chunks_.end()) return out;
      pieces.push_back(chunk->second);
    }
    content_type = file.content_type;
  }
  // Copied after the lock is left.
  std::string body;
  body.reserve(static_cast<std::size_t>(out.last - range.start + 1));
  for (std::uint64_t p = range.start; p <= out.last;) {
    const std::string& bytes = *pieces[static_cast<std::size_t>((p >> 20) - (range.start >> 20))];
    const std::uint64_t position = p & (CHUNK_SIZE - 1);
    if (position >= bytes.size()) {
      out.outcome = Assembly::retry;
      return out;
    }
    const std::uint64_t n = std::min<std::uint64_t>(bytes.size() - position, out.last + 1 - p);
    body.append(bytes, position, n);
    p += n;
  }
  out.outcome = Assembly::answered;
  out.content_type = *content_type;
  out.body = std::move(body);
  return out;
}

void ChunkStore::clear() {
  // Freed after the lock is left.
  std::map<std::string, Meta, std::less<>> meta;
  std::map<ChunkKey, std::shared_ptr<const std::string>, ChunkKeyLess> chunks;
  std::list<ChunkKey> order;
  {
    std::lock_guard lock(mutex_);
    meta.swap(meta_);
    chunks.swap(chunks_);
    order.swap(order_);
  }
}

Task<bool> fetch_chunks(App& app, std::string media_path, std::uint64_t first, std::uint64_t last,
                        std::shared_ptr<RequestLife> life) {
  const std::string range =
      "bytes=" + decimal(first * CHUNK_SIZE) + "-" + decimal(last * CHUNK_SIZE + CHUNK_SIZE - 1);
  UpstreamAsk ask = co_await upstream_ask(app, range);
  auto response =
      co_await media_get(app, media_path, std::move(ask), (last - first + 1) * CHUNK_SIZE, life);
  if (!response || response->status != 206) co_return false;
  const std::string* content_range = response->header("content-range");
  if (!content_range) co_return false;
  const std::optional<ContentRange> span = parse_content_range(*content_range);
  if (!span) co_return false;
  // Only the file's own bytes are kept: exactly the span asked for, cut at
  // the file's end, of the size the file is known to have.
  auto& store = app.state().get<ChunkStore>();
  const std::uint64_t asked_last = last * CHUNK_SIZE + CHUNK_SIZE - 1;
  if (span->first != first * CHUNK_SIZE || span->last != std::min(asked_last, span->total - 1) ||
      !store.could_be_whole(media_path, span->total))
    co_return false;
  if (!body_whole(*response) || response->body.size() != span->last - span->first + 1)
    co_return false;
  co_return store.insert(media_path, first,
                         MediaMeta{span->total, upstream_content_type(*response)}, response->body,
                         &app.state().get<MediaAccount>(), response->account_epoch);
}

Task<std::optional<SchemeResponse>> serve_from_chunks(App& app, std::string media_path,
                                                      ByteRange range,
                                                      std::shared_ptr<RequestLife> life) {
  auto& store = app.state().get<ChunkStore>();
  auto& budget = app.state().get<MediaBudget>();
  // No answer from memory is longer than this.
  const std::uint64_t answer_most =
      std::min(range.last_wanted() - range.start + 1, CHUNK_SPAN_MAX * CHUNK_SIZE);
  for (int attempt = 0; attempt < RANGE_ATTEMPTS; ++attempt) {
    std::optional<MediaMeta> meta = store.meta(media_path);
    std::uint64_t first_wanted = range.start >> 20, last_wanted = range.start >> 20;
    if (meta) {
      if (range.start >= meta->total)
        co_return SchemeResponse{416, {{"content-range", "bytes */" + decimal(meta->total)}}, {}};
      last_wanted = std::min(meta->total - 1, range.last_wanted()) >> 20;
    }
    std::optional<std::vector<std::uint64_t>> missing =
        store.missing(media_path, first_wanted, last_wanted);
    if (!missing) co_return std::nullopt;
    // The lock is never held while the service is asked.
    if (!missing->empty()) {
      auto fetching =
          co_await budget.reserve((missing->back() - missing->front() + 1) * CHUNK_SIZE, life);
      if (!fetching ||
          !co_await fetch_chunks(app, media_path, missing->front(), missing->back(), life))
        co_return std::nullopt;
    }

    // Held until the web view has taken the answer.
    auto answering = co_await budget.reserve(answer_most, life);
    if (!answering) co_return std::nullopt;
    ChunkStore::Range got = store.assemble(media_path, range);
    if (got.outcome == ChunkStore::Assembly::give_up) co_return std::nullopt;
    if (got.outcome == ChunkStore::Assembly::retry) continue;
    SchemeResponse answer;
    answer.status = 206;
    answer.headers = {{"content-type", got.content_type},
                      {"content-range", "bytes " + decimal(range.start) + "-" + decimal(got.last) +
                                            "/" + decimal(got.total)},
                      {"content-length", decimal(got.last - range.start + 1)},
                      {"accept-ranges", "bytes"},
                      {"cache-control", "private, max-age=3600"}};
    answer.body = std::move(got.body);
    answer.hold = std::move(answering);
    co_return answer;
  }
  co_return std::nullopt;
}

}  // namespace velmo

#include "commands/media/prefetch.hpp"

#include <filesystem>

#include "commands/media/account_media.hpp"
#include "commands/media/admission.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/file_turns.hpp"
#include "commands/media/media_client.hpp"
#include "commands/media/serving_memory.hpp"
#include "os/app.hpp"

namespace velmo {

bool MediaInflight::add(const std::string& media_path) {
  std::set<std::string, std::less<>> fresh{media_path};  // made before the lock is taken
  std::lock_guard lock(mutex_);
  return paths_.insert(fresh.extract(fresh.begin())).inserted;
}

void MediaInflight::remove(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  if (auto it = paths_.find(media_path); it != paths_.end()) paths_.erase(it);
}

bool MediaInflight::contains(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  return paths_.find(media_path) != paths_.end();
}

std::size_t MediaInflight::size() {
  std::lock_guard lock(mutex_);
  return paths_.size();
}

bool run_download_trigger(App& app, const std::string& media_path) {
  std::optional<MediaMeta> meta = app.state().get<ChunkStore>().meta(media_path);
  if (!meta || meta->total > CACHE_FILE_MAX) return false;
  // The one file-system call made in the request's own task. Only a regular
  // file is a stored one.
  if (auto paths = media_cache_paths(app, media_path)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(paths->bin, ec)))
      return false;
  }
  if (!app.state().get<MediaInflight>().add(media_path)) return false;
  spawn_detached(prefetch_media(app, media_path));
  return true;
}

namespace {

// The whole file into the disk cache, unless it is there already.
Task<void> fetch_into_cache(App& app, std::string media_path) {
  // Served in turn with the requests: it holds descriptors as they do.
  MediaAdmission::Entry entry = co_await app.state().get<MediaAdmission>().enter();
  if (!entry.place) co_return;
  // A request for the whole file may be storing it: after that, it is there.
  auto turn = co_await app.state().get<MediaFileTurns>().enter(media_path);
  const auto paths = media_cache_paths(app, media_path);
  if (paths) {
    auto stored = [bin = paths->bin] {
      std::error_code ec;
      return std::filesystem::is_regular_file(std::filesystem::symlink_status(bin, ec));
    };
    if (co_await on_blocking_pool(stored)) co_return;
  }
  auto pipe = BodyPipe::make(co_await app.state().get<MediaBudget>().reserve(PIPE_RESERVED));
  std::shared_ptr<BodyStream> body = pipe->reader();
  UpstreamAsk ask = co_await upstream_ask(app, std::nullopt);
  auto upstream = co_await media_open(app, media_path, std::move(ask), std::move(pipe));
  // Stored only whole: exactly as long as the service declared it, and as
  // the file is known to be.
  if (!upstream || upstream->status != 200 || !upstream->length || *upstream->length == 0 ||
      *upstream->length > CACHE_FILE_MAX ||
      !app.state().get<ChunkStore>().could_be_whole(media_path, *upstream->length))
    co_return;
  if (!paths) {
    // Without a media folder the file is fetched and kept nowhere.
    std::string piece(PIPE_PIECE, '\0');
    while ((co_await read_body(*body, piece.data(), piece.size())).status ==
           BodyStream::Status::data) {
    }
    co_return;
  }
  co_await media_cache_fill(app, media_path, std::move(body),
                            upstream_content_type(upstream->headers), *upstream->length,
                            upstream->account_epoch);
}

}  // namespace

Task<void> prefetch_media(App& app, std::string media_path) {
  try {
    co_await fetch_into_cache(app, media_path);
  } catch (...) {
    // A background download ends quietly whatever happens.
  }
  // Whatever happened above, the path leaves the set of downloads in flight.
  app.state().get<MediaInflight>().remove(media_path);
}

}  // namespace velmo

#include "commands/media/prefetch.hpp"

#include <filesystem>

#include "commands/media/account_media.hpp"
#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/media_client.hpp"
#include "platform/app.hpp"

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
  // The one file-system call made in the request's own task.
  if (auto paths = media_cache_paths(app, media_path)) {
    std::error_code ec;
    if (std::filesystem::exists(paths->bin, ec)) return false;
  }
  if (!app.state().get<MediaInflight>().add(media_path)) return false;
  spawn_detached(prefetch_media(app, media_path));
  return true;
}

Task<void> prefetch_media(App& app, std::string media_path) {
  try {
    HeaderList headers = co_await upstream_headers(app, std::nullopt);
    auto response = co_await media_get(app, media_path, std::move(headers));
    // Stored only whole: exactly as long as the service declared it.
    if (response && response->status == 200 && declared_body_length(*response) &&
        body_whole(*response) && media_account_current(app, response->account_epoch))
      co_await media_cache_store(app, media_path, response->body, upstream_content_type(*response),
                                 response->account_epoch);
  } catch (...) {
    // A background download ends quietly whatever happens.
  }
  // Whatever happened above, the path leaves the set of downloads in flight.
  app.state().get<MediaInflight>().remove(media_path);
}

}  // namespace velmo

#include "commands/media/prefetch.hpp"

#include <filesystem>

#include "commands/media/chunk_store.hpp"
#include "commands/media/disk_cache.hpp"
#include "commands/media/media_client.hpp"
#include "platform/app.hpp"
#include "platform/runtime.hpp"

namespace velmo {

bool MediaInflight::add(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  if (broken_) return false;
  return paths_.insert(media_path).second;
}

void MediaInflight::remove(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  if (broken_) return;
  paths_.erase(media_path);
}

bool MediaInflight::contains(const std::string& media_path) {
  std::lock_guard lock(mutex_);
  return paths_.count(media_path) != 0;
}

std::size_t MediaInflight::size() {
  std::lock_guard lock(mutex_);
  return paths_.size();
}

#ifdef VELMO_TEST_BUILD
void MediaInflight::break_for_testing() {
  std::lock_guard lock(mutex_);
  broken_ = true;
}
#endif

bool run_download_trigger(App& app, const std::string& media_path) {
  auto qualifies = app.state().get<ChunkStore>().with_store([&](MediaStore& store) {
    auto it = store.meta.find(media_path);
    return it != store.meta.end() && it->second.total <= CACHE_FILE_MAX;
  });
  if (!qualifies || !*qualifies) return false;
  // The one file-system call made in the request's own task.
  if (auto paths = media_cache_paths(app, media_path)) {
    std::error_code ec;
    if (std::filesystem::exists(paths->bin, ec)) return false;
  }
  if (!app.state().get<MediaInflight>().add(media_path)) return false;
  Runtime::get().spawn([&app, media_path] { prefetch_media(app, media_path); });
  return true;
}

void prefetch_media(App& app, const std::string& media_path) {
  // Whatever happens below, the path leaves the set of downloads in flight.
  struct LeaveInflight {
    App& app;
    const std::string& path;
    ~LeaveInflight() { app.state().get<MediaInflight>().remove(path); }
  } leave{app, media_path};
  try {
    auto response = media_get(app, media_path, upstream_headers(app, std::nullopt));
    if (!response || response->status != 200 || !response->body_read) return;
    media_cache_store(app, media_path, response->body, upstream_content_type(*response));
  } catch (const std::exception&) {
  }
}

}  // namespace velmo

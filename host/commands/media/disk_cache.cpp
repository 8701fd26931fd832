#include "commands/media/disk_cache.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <set>

#include "platform/app.hpp"
#include "platform/runtime.hpp"
#include "platform/text.hpp"

namespace fs = std::filesystem;

namespace velmo {
namespace {

constexpr char FALLBACK_TYPE[] = "application/octet-stream";

std::optional<std::string> read_whole_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff size = in.tellg();
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  // A file that shrank while being read counts as unreadable.
  if (in.gcount() != size) return std::nullopt;
  return bytes;
}

bool write_whole_file(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// One store per key at a time: stores of one file share its temporary name.
class KeyGate {
 public:
  void enter(const std::string& key) {
    std::unique_lock lock(mutex_);
    free_.wait(lock, [&] { return busy_.count(key) == 0; });
    busy_.insert(key);
  }
  void leave(const std::string& key) {
    {
      std::lock_guard lock(mutex_);
      busy_.erase(key);
    }
    free_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable free_;
  std::set<std::string> busy_;
};

KeyGate& store_gate() {
  static KeyGate gate;
  return gate;
}

void store_on_disk(const MediaCachePaths& paths, std::string_view bytes,
                   std::string_view content_type) {
  std::error_code ec;
  const fs::path folder = paths.bin.parent_path();
  fs::create_directories(folder, ec);
  if (ec) return;
  fs::path temporary = paths.bin;
  temporary.replace_extension("tmp" + std::to_string(::getpid()));
  if (!write_whole_file(temporary, bytes)) return;
  write_whole_file(paths.type, content_type);
  fs::rename(temporary, paths.bin, ec);
  if (ec) {
    fs::remove(temporary, ec);
    return;
  }
  Runtime::get().spawn_blocking([folder] { media_cache_evict(folder); });
}

}  // namespace

void run_on_blocking_pool(std::function<void()> work) {
  auto job = std::make_shared<std::packaged_task<void()>>(std::move(work));
  std::future<void> done = job->get_future();
  Runtime::get().spawn_blocking([job] { (*job)(); });
  done.get();
}

std::string media_cache_key(std::string_view media_path) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(media_path.data(), media_path.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string key;
  key.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    key.push_back(hex[digest[i] >> 4]);
    key.push_back(hex[digest[i] & 0xF]);
  }
  return key;
}

std::optional<MediaCachePaths> media_cache_paths(App& app, std::string_view media_path) {
  const auto dir = app.state().get<MediaDir>().get();
  if (!dir) return std::nullopt;
  const std::string key = media_cache_key(media_path);
  return MediaCachePaths{*dir / (key + ".bin"), *dir / (key + ".type")};
}

std::optional<CachedMedia> media_cache_lookup(App& app, std::string_view media_path) {
  auto paths = media_cache_paths(app, media_path);
  if (!paths) return std::nullopt;
  std::optional<CachedMedia> hit;
  try {
    run_on_blocking_pool([&] {
      auto bytes = read_whole_file(paths->bin);
      if (!bytes) return;
      auto type = read_whole_file(paths->type);
      hit = CachedMedia{std::move(*bytes), type && is_utf8(*type) ? *type : FALLBACK_TYPE};
    });
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (hit) Runtime::get().spawn_blocking([bin = paths->bin] { media_cache_touch(bin); });
  return hit;
}

void media_cache_store(App& app, std::string_view media_path, std::string_view bytes,
                       std::string_view content_type) {
  if (bytes.empty() || bytes.size() > CACHE_FILE_MAX) return;
  auto paths = media_cache_paths(app, media_path);
  if (!paths) return;
  const std::string key = paths->bin.stem().string();
  try {
    run_on_blocking_pool([&] {
      store_gate().enter(key);
      try {
        store_on_disk(*paths, bytes, content_type);
      } catch (...) {
        store_gate().leave(key);
        throw;
      }
      store_gate().leave(key);
    });
  } catch (const std::exception&) {
    // A store never reports anything.
  }
}

std::vector<MediaCacheEntry> media_cache_list(fs::directory_iterator listing) {
  std::vector<MediaCacheEntry> entries;
  std::error_code ec;
  for (auto it = fs::begin(listing); it != fs::end(listing); it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "bin") continue;
    std::error_code entry_ec;
    auto size = it->file_size(entry_ec);
    if (entry_ec) continue;
    auto when = it->last_write_time(entry_ec);
    if (entry_ec) continue;
    entries.push_back({when, static_cast<std::uint64_t>(size), path});
  }
  return entries;
}

void media_cache_evict(const fs::path& folder) {
  std::error_code ec;
  fs::directory_iterator listing(folder, ec);
  if (ec) return;
  std::vector<MediaCacheEntry> entries = media_cache_list(std::move(listing));
  std::uint64_t sum = 0;
  for (const auto& e : entries) sum += e.size;
  if (sum <= CACHE_TOTAL_MAX) return;
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.last_write < b.last_write; });
  for (const auto& e : entries) {
    if (sum <= CACHE_TOTAL_MAX) break;
    fs::remove(e.path, ec);
    fs::path type = e.path;
    fs::remove(type.replace_extension("type"), ec);
    sum -= std::min(sum, e.size);
  }
}

void media_cache_touch(const fs::path& bin) {
  int fd = ::open(bin.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  ::futimens(fd, nullptr);
  ::close(fd);
}

Reply media_cache_clear(App& app, const Invocation&) {
  const auto dir = app.state().get<MediaDir>().get();
  if (!dir) return Reply::null();
  try {
    run_on_blocking_pool([&dir] {
      std::error_code ec;
      fs::remove_all(*dir, ec);
    });
  } catch (const std::exception&) {
  }
  return Reply::null();
}

}  // namespace velmo

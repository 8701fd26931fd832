#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command.hpp"
#include "platform/runtime.hpp"

namespace velmo {

class App;

// The largest body the disk cache keeps (the smallest is 1 byte); also the
// largest file downloaded in the background.
inline constexpr std::uint64_t CACHE_FILE_MAX = 41'943'040;
// The most ".bin" data an eviction leaves in the media folder.
inline constexpr std::uint64_t CACHE_TOTAL_MAX = 1'073'741'824;

// MEDIA_DIR: the media cache folder, set at most once at start-up; unset
// means the disk cache is off.
class MediaDir {
 public:
  MediaDir() = default;
  explicit MediaDir(std::filesystem::path dir) : dir_(std::move(dir)) {}
  std::optional<std::filesystem::path> get() const {
    std::lock_guard lock(mutex_);
    return dir_;
  }
  // The first folder set stays.
  void set(std::filesystem::path dir) {
    std::lock_guard lock(mutex_);
    if (!dir_) dir_ = std::move(dir);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::filesystem::path> dir_;
};

// Lower-case hexadecimal SHA-256 of the media path's bytes.
std::string media_cache_key(std::string_view media_path);

struct MediaCachePaths {
  std::filesystem::path bin;
  std::filesystem::path type;
};

// The two cache files of a media path; nullopt while the media folder is unset.
std::optional<MediaCachePaths> media_cache_paths(App& app, std::string_view media_path);

// What a disk hit read: `count` bytes from `first` of a file of `total`.
struct CachedMedia {
  std::uint64_t total = 0;
  std::uint64_t first = 0;
  std::string bytes;
  std::string content_type;
};

// Which bytes of a file of `total` bytes to read: (first, count).
using CacheSpan = std::function<std::pair<std::uint64_t, std::uint64_t>(std::uint64_t total)>;

// The file's bytes (those `span` names, all of them without one) and its
// content type from disk; nullopt on a miss. The bytes are read once,
// straight into the buffer that is answered.
Task<std::optional<CachedMedia>> media_cache_lookup(App& app, std::string media_path,
                                                    CacheSpan span = nullptr);

// Keeps a body of 1 byte to CACHE_FILE_MAX on disk; returns once done. Never
// fails: a store that cannot finish leaves the cache without the file. The
// file goes in only while `account_epoch`, the account the body was fetched
// for, is still the media's account (see MediaAccount).
Task<void> media_cache_store(App& app, std::string media_path, std::string_view bytes,
                             std::string content_type, std::uint64_t account_epoch);

struct MediaCacheEntry {
  std::filesystem::file_time_type last_write;
  std::uint64_t size = 0;
  std::filesystem::path path;
};

// The ".bin" files of a folder listing; entries that cannot be read are skipped.
std::vector<MediaCacheEntry> media_cache_list(std::filesystem::directory_iterator listing);

// Deletes the least recently used files until their ".bin" data adds up to
// at most CACHE_TOTAL_MAX bytes.
void media_cache_evict(const std::filesystem::path& folder);

// Marks the file as just used (its last-write time); failures are ignored.
void media_cache_touch(const std::filesystem::path& bin);

// The command: removes the media folder; always answers null.
Task<Reply> media_cache_clear(App& app, Invocation inv);

// Moves the media folder aside in one step, beside it under a passing name,
// so that it reads as empty at once; answers where it went, or nullopt when
// there was nothing to move. When it cannot be moved it is removed here.
std::optional<std::filesystem::path> set_media_folder_aside(const std::filesystem::path& dir);
// Removes a folder set aside; never fails.
void remove_set_aside(const std::filesystem::path& aside);
// Removes what earlier runs left behind: media folders set aside but not
// removed, and stores' temporary files. Leaves this process's own.
void remove_media_leftovers(const std::filesystem::path& dir);

}  // namespace velmo
